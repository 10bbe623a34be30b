#pragma once

class DataSet;
class QWidget;

// A control that may hold typed text not yet written to its dataset. Every live control is
// known, so that before its row is posted or left, or its window closes, the text is written
// (or, for cancel and refresh, dropped) wherever the focus happens to be.
class DataControl {
public:
    DataControl();
    virtual ~DataControl();
    DataControl(const DataControl&) = delete;
    DataControl& operator=(const DataControl&) = delete;

    virtual DataSet* boundDataSet() const = 0;
    // Writes the pending text; false when it was refused (the user has been told).
    virtual bool commitEdit() = 0;
    virtual void discardEdit() = 0;
};

// The controls of this dataset write their pending text; false when one refused it.
bool commitPendingEdits(const DataSet* dataSet);
// The controls inside this widget (a window, a page) write their pending text.
bool commitPendingEdits(const QWidget* scope);
// The controls of this dataset forget their pending text.
void discardPendingEdits(const DataSet* dataSet);
