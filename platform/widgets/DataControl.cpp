#include "platform/widgets/DataControl.h"

#include <QApplication>
#include <QWidget>

namespace {

DataControl* focusedControl(const DataSet* dataSet)
{
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto* control = dynamic_cast<DataControl*>(w))
            return dataSet && control->boundDataSet() == dataSet ? control : nullptr;
    }
    return nullptr;
}

} // namespace

bool commitFocusedEdit(const DataSet* dataSet)
{
    DataControl* control = focusedControl(dataSet);
    return !control || control->commitEdit();
}

void discardFocusedEdit(const DataSet* dataSet)
{
    if (DataControl* control = focusedControl(dataSet))
        control->discardEdit();
}
