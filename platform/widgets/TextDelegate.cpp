/*
 * Carries a cell's value into a line edit and back. setEditorData() remembers the text it has
 * shown in a property of the editor; setModelData() and refusal() compare against it to find out
 * whether the user changed anything. It therefore has to run before them: without the property,
 * any text that is not empty counts as changed.
 */
#include "platform/widgets/TextDelegate.h"

#include "platform/dataset/Field.h"
#include "platform/widgets/DateInput.h"
#include "platform/widgets/DbGridModel.h"
#include "platform/widgets/FieldText.h"
#include "platform/widgets/TextInput.h"

#include <QLineEdit>

QWidget* TextDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    setUpColumnInput(editor, DbGridModel::fieldAt(index));
    return editor;
}

namespace {

const char* const kShownText = "kelvoShownText";

// Text the user changed; untouched text is not written back, a write would run the column's
// rules for nothing. (The modified flag of a line edit is lost when its validator mends a paste.)
bool changed(const QLineEdit* line)
{
    return line->text() != line->property(kShownText).toString();
}

} // namespace

void TextDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = static_cast<QLineEdit*>(editor);
    const Field* f = DbGridModel::fieldAt(index);
    line->setText(f ? formatForEditing(*f, index.data(Qt::EditRole)) : index.data(Qt::EditRole).toString());
    // Read back from the line, not taken from the formatted value: a validator may alter the text
    // inside setText(), for example turn a tab into a blank, and that must not pass for a user's
    // change.
    line->setProperty(kShownText, line->text());
    line->setModified(false);
}

void TextDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* line = static_cast<QLineEdit*>(editor);
    if (changed(line))
        model->setData(index, line->text(), Qt::EditRole);
}

QString TextDelegate::refusal(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    const Field* f = DbGridModel::fieldAt(index);
    // Untouched text is not checked, so a stored value that would not parse can still be left as
    // it is.
    if (!line || !f || !changed(line))
        return {};
    QString error;
    // Only the success of the conversion counts here; setModelData() hands the model the text
    // itself.
    return valueFromText(*f, line->text(), &error) ? QString() : error;
}

QWidget* DateDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* editor = static_cast<QLineEdit*>(TextDelegate::createEditor(parent, option, index));
    setUpDateInput(editor);
    return editor;
}
