#include "foodmoney/Maksmine.h"

#include "data/database.h"
#include "platform/widgets/UpdateBar.h"

TFMaksmine::TFMaksmine(QWidget* parent)
    : TFRegister(QStringLiteral("Rahade maksmine"), DModul->QTasu, true, parent)
{
    // Insert and delete show but stay disabled: the rows are the fee procedure's.
    IB_UpdateBar1->setButtons(UpdateBar::Insert | UpdateBar::Delete | UpdateBar::Post | UpdateBar::Cancel |
                              UpdateBar::Refresh);
}
