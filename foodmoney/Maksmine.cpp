#include "foodmoney/Maksmine.h"

#include "data/database.h"
#include "platform/widgets/DbGrid.h"
#include "platform/widgets/UpdateBar.h"

#include <QHeaderView>
#include <QStyle>

TFMaksmine::TFMaksmine(QWidget* parent)
    : TFRegister(QStringLiteral("Rahade maksmine"), DModul->QTasu, true, parent)
{
    // Insert and delete show but stay disabled: the rows are the fee procedure's.
    IB_UpdateBar1->setButtons(UpdateBar::Insert | UpdateBar::Delete | UpdateBar::Post | UpdateBar::Cancel
                              | UpdateBar::Refresh);
    // Every column at its width, the paid one too, beside the row marker and the scroll bar.
    int columns = 0;
    for (const char* c : {"GRUPP", "NIMI", "TASU", "VOLG", "KOKKU", "TASUTUD"})
        columns += DModul->QTasu.columnSettings(QString::fromLatin1(c)).width;
    const int grid = columns + IB_Grid1->verticalHeader()->width() + 2 * IB_Grid1->frameWidth()
                     + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    resize(std::max(width(), grid), height());
}
