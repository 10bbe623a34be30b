#pragma once

#include "documents/DocumentWindow.h"

class DbCheckBox;
class DbDateEdit;
class DbEdit;
class QLabel;

// "Ostud": the month's purchase documents with their lines; opening it offers the month's
// opening stock balance when there is none.
class TFOst : public TFDocument {
    Q_OBJECT

public:
    explicit TFOst(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    DbEdit* Docnr = nullptr;
    QLabel* Label2 = nullptr;
    DbDateEdit* Kuup = nullptr;
    QLabel* Label3 = nullptr;
    DbEdit* IB_Edit1 = nullptr;
    DbCheckBox* Jaak = nullptr;
    QLabel* Label5 = nullptr;
    DbEdit* Edit1 = nullptr; // the document's total
    DataSource* DOstD = nullptr;

protected:
    void FormShow() override;
    void FormClose() override;
};
