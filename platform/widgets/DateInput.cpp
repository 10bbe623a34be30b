/*
 * Adds a calendar to a line edit, opened by a button inside it or by a key, and puts the chosen
 * day back as text. setUpDateInput is meant to run once per editor, as another call would add a
 * second button and a second filter. Button, key filter and calendar have the editor as parent, so
 * they go when it goes.
 */
#include "platform/widgets/DateInput.h"

#include "platform/dataset/ValueText.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>

namespace {

// The calendar of a date editor: it writes the picked day into the editor as if typed.
void openCalendar(QLineEdit* editor)
{
    auto* calendar = new QCalendarWidget(editor);
    calendar->setObjectName(QStringLiteral("kelvoCalendar"));
    calendar->setWindowFlags(Qt::Popup);
    // Every opening makes a new calendar, so a closed one must delete itself rather than pile up
    // under the editor.
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setGridVisible(true);
    // Empty or unreadable text leaves the calendar on its default, today.
    if (const auto typed = parseDate(editor->text()))
        calendar->setSelectedDate(*typed);
    QObject::connect(calendar, &QCalendarWidget::activated, editor, [editor, calendar](const QDate& date) {
        const QString text = date.toString(QStringLiteral("dd.MM.yyyy"));
        editor->setText(text);
        // setText does not emit textEdited. Without this signal DbEdit would not put the row into
        // editing or mark the text as typed, and the picked day would not be written.
        emit editor->textEdited(text);
        calendar->close();
        editor->setFocus();
    });
    calendar->adjustSize();
    // A popup is a window of its own and is placed in screen coordinates, here at the editor's
    // lower left corner.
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
        // Swallows the key, so the editor does not handle it as well.
        return true;
    }

private:
    QLineEdit* m_editor;
};

} // namespace

void setUpDateInput(QLineEdit* editor)
{
    editor->setPlaceholderText(QStringLiteral("pp.kk.aaaa"));
    QAction* calendar
        = editor->addAction(editor->style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    calendar->setObjectName(QStringLiteral("kelvoCalendarButton"));
    calendar->setToolTip(QStringLiteral("Kalender (Alt+Alla)"));
    QObject::connect(calendar, &QAction::triggered, editor, [editor] {
        if (!editor->isReadOnly())
            openCalendar(editor);
    });
    new CalendarKey(editor);
}
