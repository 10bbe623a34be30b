/*
 * Connects a tool bar to a data source and carries button clicks to its dataset. Signals of the
 * source end in reset when the rows or the dataset are new, and in updateButtons when the state,
 * the current row or the number of rows changes. Clicks that go through run settle the typed text
 * first, then act, then refresh the buttons. Buttons must be added before setShortcutScope, which
 * hands out just the actions present at the call.
 */
#include "platform/widgets/DataBar.h"

#include "platform/dataset/DataSource.h"
#include "platform/widgets/DataControl.h"
#include "platform/widgets/ErrorGuard.h"

#include <QToolButton>

DataBar::DataBar(QWidget* parent)
    : QToolBar(parent)
{
    setMovable(false);
    setFloatable(false);
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

DataSet* DataBar::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

void DataBar::setDataSource(DataSource* source)
{
    // Cut by handle, so that a bar given another source no longer answers the old one, while
    // connections made elsewhere stay.
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (source) {
        const auto update = [this] { updateButtons(); };
        const auto again = [this] { reset(); };
        // When destroyed arrives, QPointer has already cleared m_source, so reset finds no
        // dataset.
        m_connections = {
            connect(source, &DataSource::dataSetChanged, this, again),
            connect(source, &DataSource::rowsReset, this, again),
            connect(source, &QObject::destroyed, this, again),
            connect(source, &DataSource::stateChanged, this, update),
            connect(source, &DataSource::currentRowChanged, this, update),
            connect(source, &DataSource::rowInserted, this, update),
            connect(source, &DataSource::rowRemoved, this, update),
        };
    }
    reset();
}

QAction* DataBar::addButton(BarGlyph glyph, const QString& toolTip, const std::function<void()>& onClick,
                            const QKeySequence& shortcut)
{
    QAction* action = addAction(barIcon(glyph), toolTip);
    action->setToolTip(shortcut.isEmpty() ? toolTip
                                          : QStringLiteral("%1 (%2)").arg(toolTip, shortcut.toString(QKeySequence::NativeText)));
    action->setShortcut(shortcut);
    // The shortcut works while the focus is in a widget holding the action or in its children; the
    // bar alone would hardly qualify, as its buttons take no focus, hence setShortcutScope.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, onClick);
    widgetForAction(action)->setFocusPolicy(Qt::NoFocus);
    return action;
}

void DataBar::setShortcutScope(const QList<QWidget*>& scope)
{
    // The actions leave the former scope first; widgets destroyed meanwhile are null in m_scope
    // and are skipped.
    const QList<QAction*> all = actions();
    for (const QPointer<QWidget>& w : std::as_const(m_scope))
        if (w)
            for (QAction* a : all)
                w->removeAction(a);
    m_scope.clear();
    for (QWidget* w : scope) {
        m_scope.append(w);
        for (QAction* a : all)
            if (!a->shortcut().isEmpty())
                w->addAction(a);
    }
}

bool DataBar::run(const std::function<void(DataSet&)>& action, bool keepTypedText)
{
    DataSet* ds = dataSet();
    if (!ds)
        return false;
    if (keepTypedText) {
        // A refused text ends the run before the action has touched the dataset.
        if (!commitPendingEdits(ds))
            return false;
    } else {
        discardPendingEdits(ds);
    }
    const bool done = guarded([&] { action(*ds); });
    // Done after a failed action too, since it may have changed the state before failing.
    updateButtons();
    return done;
}
