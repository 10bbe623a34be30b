#pragma once

#include "documents/DocumentWindow.h"
#include "nutrition/Nutrition.h"

#include <QVariant>

#include <array>

class DbDateEdit;
struct Field;
class MenuDishes;
class QLabel;
class QLineEdit;

// "Väljaminekud": the month's outgoing documents (menu sheets), each for one date, with the
// quantities of each foodstuff used at breakfast, lunch, afternoon snack and dinner, and the name
// of the dish each meal served.
class TFMyyk : public TFDocument {
    Q_OBJECT

public:
    explicit TFMyyk(QWidget* parent = nullptr);
    ~TFMyyk() override;

    QLabel* Label2 = nullptr;
    DbDateEdit* Kuup = nullptr;
    // The dish of each meal ("Hommikusöök" …), in the header beside the date; the meals the
    // institution does not serve are hidden unless the sheet names a dish for them.
    std::array<QLabel*, nutrition::kMeals> RoogLabel{};
    std::array<QLineEdit*, nutrition::kMeals> Roog{};
    DataSet* QMyykD = nullptr; // the lines; the deletion rule of QMyykM reaches them too
    DataSource* DMyykD = nullptr;
    DataSet* QCalc = nullptr; // the unit lookup of the lines
    DataSource* DCalc = nullptr;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    MenuDishes* m_dishes = nullptr;

    QVariant QMyykDCalculateField(DataSet& ds, int row, const Field& field);
    void QMyykDValidateField(DataSet& ds, const Field& field);
};
