#pragma once

class DataSet;

// A control that may hold typed text not yet written to its dataset. The bars take no focus,
// so before they post, move or search they have the focused control write what it holds
// (or, for cancel and refresh, drop it).
class DataControl {
public:
    virtual ~DataControl() = default;
    virtual DataSet* boundDataSet() const = 0;
    // Writes the pending text; false when it was refused (the user has been told).
    virtual bool commitEdit() = 0;
    virtual void discardEdit() = 0;
};

// The focused control of this dataset writes its pending text; false when it was refused.
bool commitFocusedEdit(const DataSet* dataSet);
// The focused control of this dataset forgets its pending text.
void discardFocusedEdit(const DataSet* dataSet);
