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
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = source;
    if (source) {
        const auto update = [this] { updateButtons(); };
        const auto again = [this] { reset(); };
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

QAction* DataBar::addButton(BarGlyph glyph, const QString& toolTip, const std::function<void()>& onClick)
{
    QAction* action = addAction(barIcon(glyph), toolTip);
    action->setToolTip(toolTip);
    connect(action, &QAction::triggered, this, onClick);
    widgetForAction(action)->setFocusPolicy(Qt::NoFocus);
    return action;
}

bool DataBar::run(const std::function<void(DataSet&)>& action, bool keepTypedText)
{
    DataSet* ds = dataSet();
    if (!ds)
        return false;
    if (keepTypedText) {
        if (!commitFocusedEdit(ds))
            return false;
    } else {
        discardFocusedEdit(ds);
    }
    const bool done = guarded([&] { action(*ds); });
    updateButtons();
    return done;
}
