#include "platform/widgets/TextDelegate.h"

#include "platform/dataset/Field.h"
#include "platform/dataset/ValueText.h"
#include "platform/widgets/DbGridModel.h"
#include "platform/widgets/FieldText.h"
#include "platform/widgets/TextInput.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>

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
    if (!line || !f || !changed(line))
        return {};
    QString error;
    return valueFromText(*f, line->text(), &error) ? QString() : error;
}

namespace {

// The calendar of a date editor: it writes the picked day into the editor as if typed.
void openCalendar(QLineEdit* editor)
{
    auto* calendar = new QCalendarWidget(editor);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setGridVisible(true);
    if (const auto typed = parseDate(editor->text()))
        calendar->setSelectedDate(*typed);
    QObject::connect(calendar, &QCalendarWidget::activated, editor, [editor, calendar](const QDate& date) {
        editor->setText(date.toString(QStringLiteral("dd.MM.yyyy")));
        calendar->close();
        editor->setFocus();
    });
    calendar->adjustSize();
    calendar->move(editor->mapToGlobal(QPoint(0, editor->height())));
    calendar->show();
    calendar->setFocus();
}

// Alt+Down opens the calendar, as in a date picker.
class CalendarKey : public QObject {
public:
    explicit CalendarKey(QLineEdit* editor)
        : QObject(editor)
        , m_editor(editor)
    {
        editor->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Down || key->modifiers() != Qt::AltModifier)
            return false;
        openCalendar(m_editor);
        return true;
    }

private:
    QLineEdit* m_editor;
};

} // namespace

QWidget* DateDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* editor = static_cast<QLineEdit*>(TextDelegate::createEditor(parent, option, index));
    editor->setPlaceholderText(QStringLiteral("pp.kk.aaaa"));
    QAction* calendar = editor->addAction(editor->style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    calendar->setToolTip(QStringLiteral("Kalender (Alt+Alla)"));
    QObject::connect(calendar, &QAction::triggered, editor, [editor] { openCalendar(editor); });
    new CalendarKey(editor);
    return editor;
}
