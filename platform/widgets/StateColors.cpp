/*
 * Colouring takes two steps: controlState() reduces the read-only flag and the dataset's state to
 * one ControlState, and stateColor() turns that into a colour. Both applyStateColor() overloads
 * end in the one that writes the palette, so painting happens in one place.
 */
#include "platform/widgets/StateColors.h"

#include "platform/dataset/DataSet.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

QColor stateColor(ControlState state, const QPalette& palette)
{
    switch (state) {
    case ControlState::Edit:
        return QColor(0xFF, 0xFF, 0x00);
    case ControlState::Insert:
        return QColor(0x00, 0xFF, 0x00);
    case ControlState::Delete:
        return QColor(0xFF, 0x00, 0x00);
    case ControlState::Search:
        return QColor(0x00, 0xFF, 0xFF);
    case ControlState::ReadOnly:
        return QColor(0xC0, 0xC0, 0xC0);
    case ControlState::Browse:
        break;
    }
    return palette.color(QPalette::Base);
}

ControlState controlState(const DataSet* dataSet, bool readOnly)
{
    // Tested first, so read-only wins over a missing dataset as well as over Edit or Insert.
    if (readOnly)
        return ControlState::ReadOnly;
    if (!dataSet)
        return ControlState::Browse;
    switch (dataSet->state()) {
    case DataSetState::Edit:
        return ControlState::Edit;
    case DataSetState::Insert:
        return ControlState::Insert;
    case DataSetState::Delete:
        return ControlState::Delete;
    case DataSetState::Browse:
    case DataSetState::Inactive:
        break;
    }
    return ControlState::Browse;
}

void applyStateColor(QWidget* control, ControlState state)
{
    // The class's own palette, not the widget's, so that browsing really gets the normal colour
    // back after a state colour was set.
    const QPalette normal = QApplication::palette(control);
    // Starts from the control's own palette so that its other roles survive; only Base is
    // replaced.
    QPalette p = control->palette();
    p.setColor(QPalette::Base, stateColor(state, normal));
    control->setPalette(p);
}

void applyStateColor(QWidget* control, const DataSet* dataSet, bool readOnly)
{
    // With the scheme off or no dataset, Browse is passed on without asking controlState(), so
    // even a read-only control gets the normal base.
    const bool scheme = dataSet && dataSet->colorScheme();
    applyStateColor(control, scheme ? controlState(dataSet, readOnly) : ControlState::Browse);
}
