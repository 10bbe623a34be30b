/*
 * Filters the events of a tab widget and its tab bar, and commits the current page's pending edits
 * before an event that could switch pages goes through.
 */
#include "platform/widgets/PageGuard.h"

#include "platform/widgets/DataControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>

namespace {

bool switchesPage(const QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress)
        return true;
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (!(key->modifiers() & Qt::ControlModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

class PageGuard : public QObject {
public:
    explicit PageGuard(QTabWidget* pages)
        : QObject(pages)
        , m_pages(pages)
    {
        pages->installEventFilter(this);
        pages->tabBar()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The && means other events cost no commit. Returning true swallows the event, so after a
        // failed commit the tab widget does not see the click or key and the page stays.
        return switchesPage(event) && !commitPendingEdits(m_pages->currentWidget());
    }

private:
    QTabWidget* m_pages;
};

} // namespace

void guardPageSwitch(QTabWidget* pages)
{
    new PageGuard(pages);
}
