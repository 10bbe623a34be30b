#pragma once
// "Toitumisnormid": the nutrition norms with each one's day ranges per indicator and each meal's
// share of the day's energy, edited from / to with a decimal comma (an empty bound is no bound);
// a norm added; and the norm of the selected institution chosen.

#include "nutrition/Nutrition.h"

#include <QDialog>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class TDModul;

class NormDialog : public QDialog {
    Q_OBJECT

public:
    explicit NormDialog(TDModul& modul, QWidget* parent = nullptr);

    enum Column { ColFrom, ColTo };

    QListWidget* normList = nullptr;
    QPushButton* addButton = nullptr;
    QLineEdit* name = nullptr;
    QTableWidget* dayRanges = nullptr; // a row per indicator, in nutrition::indicators()' order
    QTableWidget* mealShares = nullptr; // a row per meal
    QPushButton* storeButton = nullptr;
    QLabel* institution = nullptr;
    QComboBox* institutionNorm = nullptr; // "(valimata)", then the stored norms by name
    QPushButton* chooseButton = nullptr;

    // Stores the norm shown; false when it was refused (the reason has been shown).
    bool storeShown();
    bool hasChanges() const { return m_dirty; }

    void reject() override;

private:
    void reload(int selectId);
    void showNorm(int row);
    void rowChanged(int row);
    void addNorm();
    void chooseClick();
    // Asks whether to store the changes before they are left; false when storing was refused.
    bool leaveChanges();
    std::optional<nutrition::Norm> normAsTyped();
    void fillChoice();

    TDModul& m_modul;
    std::vector<nutrition::Norm> m_norms; // as stored, then a new one being typed (id 0)
    int m_row = -1;
    bool m_dirty = false;
    bool m_filling = false;
    bool m_readOnly = false;
};

// "Toitumisnormid" over the window, until it is closed.
void showNormDialog(QWidget* parent, TDModul& modul);
