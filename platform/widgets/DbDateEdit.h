#pragma once

#include "platform/widgets/DbEdit.h"

// A date of the current row in the editor of the grid's date cells: typed in full and written
// as typed when editing is finished, refused in words when it is no date, or picked from the
// calendar. An empty date is a blank.
class DbDateEdit : public DbEdit {
    Q_OBJECT

public:
    explicit DbDateEdit(QWidget* parent = nullptr);

protected:
    // A date is typed whole: however the field is reached but by a click, its date is selected.
    bool selectsAllOn(Qt::FocusReason reason) const override;
};
