#pragma once

#include "documents/DocumentWindow.h"

#include <QVariant>

class DbDateEdit;
struct Field;
class QLabel;

// "Väljaminekud": the month's outgoing documents (menu sheets), each for one date, with the
// quantities of each foodstuff used at breakfast, lunch, afternoon snack and dinner.
class TFMyyk : public TFDocument {
    Q_OBJECT

public:
    explicit TFMyyk(QWidget* parent = nullptr);
    ~TFMyyk() override;

    QLabel* Label2 = nullptr;
    DbDateEdit* Kuup = nullptr;
    DataSet* QMyykD = nullptr; // the lines; the deletion rule of QMyykM reaches them too
    DataSource* DMyykD = nullptr;
    DataSet* QCalc = nullptr; // the unit lookup of the lines
    DataSource* DCalc = nullptr;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    QVariant QMyykDCalculateField(DataSet& ds, int row, const Field& field);
    void QMyykDValidateField(DataSet& ds, const Field& field);
};
