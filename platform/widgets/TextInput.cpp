/*
 * Applies a column's typing rules to a line edit. setUpColumnInput() can be called again on the
 * same edit for another field or for none: it looks at what is already attached and adds, replaces
 * or removes only what differs.
 */
#include "platform/widgets/TextInput.h"

#include "platform/dataset/Field.h"
#include "platform/widgets/UpperCaseInput.h"

#include <QLineEdit>

namespace {

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
}

} // namespace

TextInputValidator::TextInputValidator(int maxLength, QObject* parent)
    : QValidator(parent)
    , m_maxLength(maxLength)
{
}

QValidator::State TextInputValidator::validate(QString& input, int&) const
{
    // One character replaces one, so the length and the cursor position stay valid.
    for (QChar& c : input)
        if (isControl(c))
            c = u' ';
    // With a limit of 10, 10 characters pass and 11 are Invalid, which makes the line edit reject
    // the input. A limit of 0 means no limit.
    return m_maxLength > 0 && input.size() > m_maxLength ? Invalid : Acceptable;
}

void setUpColumnInput(QLineEdit* edit, const Field* field)
{
    auto* conversion = edit->findChild<UpperCaseInput*>(QString(), Qt::FindDirectChildrenOnly);
    const bool upper = field && field->settings.upperCase;
    if (upper && !conversion)
        new UpperCaseInput(edit);
    else if (!upper)
        delete conversion;
    const bool text = field && field->type == FieldType::Text;
    const int limit = text ? field->size : 0;
    auto* validator = qobject_cast<const TextInputValidator*>(edit->validator());
    if (text && (!validator || validator->maxLength() != limit))
        edit->setValidator(new TextInputValidator(limit, edit));
    else if (!text && validator)
        edit->setValidator(nullptr);
    edit->setAlignment(field && field->isNumeric() ? Qt::AlignRight : Qt::AlignLeft);
}
