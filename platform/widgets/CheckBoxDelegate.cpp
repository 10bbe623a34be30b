/*
 * Paints a cell's check state as a box and flips it on a click or key. The delegate keeps no state
 * of its own: paint and editorEvent both read Qt::CheckStateRole from the index, and the toggle
 * goes back to the model under the same role. The new look therefore depends on the model
 * announcing the change to the view.
 */
#include "platform/widgets/CheckBoxDelegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

QStyle* styleOf(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// The size comes from the style's own metrics, so the box is centred correctly under whatever
// style the widget uses.
QRect indicatorRect(const QStyleOptionViewItem& option)
{
    QStyle* style = styleOf(option);
    const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget),
                     style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget));
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, size, option.rect);
}

bool isToggle(const QEvent* event)
{
    // The release counts, not the press, so one click toggles once.
    if (event->type() == QEvent::MouseButtonRelease)
        return static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent*>(event)->key();
        return key == Qt::Key_Space || key == Qt::Key_Select;
    }
    return false;
}

} // namespace

void CheckBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // initStyleOption may have set this flag and the text, so both are cleared after it; otherwise
    // the base item would draw a second indicator and the text beside the centred box. Background
    // and selection still come from the base item.
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    cell.text.clear();
    QStyle* style = styleOf(option);
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);

    QStyleOptionButton box;
    box.rect = indicatorRect(option);
    box.state = QStyle::State_Enabled
              | (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
}

QWidget* CheckBoxDelegate::createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const
{
    // With no editor the view has nothing to open, and editorEvent remains the way to change the
    // cell.
    return nullptr;
}

bool CheckBoxDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem&,
                                   const QModelIndex& index)
{
    // The toggle writes straight to the model, so the cell's own flags are asked here first.
    const Qt::ItemFlags flags = index.flags();
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled))
        return false;
    // The press is left to the view, which makes the cell current with it; a double click
    // must not open an editor or count as a third click.
    if (event->type() == QEvent::MouseButtonDblClick)
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    if (!isToggle(event))
        return false;
    // Whatever is not fully checked, a partly checked cell too, becomes checked.
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    model->setData(index, int(checked ? Qt::Unchecked : Qt::Checked), Qt::CheckStateRole);
    return true;
}
