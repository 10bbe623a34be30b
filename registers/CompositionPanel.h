#pragma once

#include "nutrition/Nutrition.h"

#include <QString>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Koostis": one foodstuff's composition per 100 g, the mass of one of its units and its
// allergens, edited together and stored as a whole. Whether its allergens are known is a choice
// of its own: "teadmata" is stored as no value, "puuduvad" as an empty set.
class CompositionPanel : public QWidget {
    Q_OBJECT

public:
    enum AllergenChoice { AllergensUnknown, AllergensNone, AllergensChosen };

    explicit CompositionPanel(QWidget* parent = nullptr);

    QLabel* Toiduaine = nullptr; // whose composition is shown
    std::array<QLineEdit*, nutrition::NutrientCount> Toitaine{};
    QLabel* YhikuMassLabel = nullptr;
    QLineEdit* YhikuMass = nullptr;
    QComboBox* Allergeenid = nullptr; // AllergenChoice
    std::vector<QCheckBox*> Allergeen; // by the allergen's number − 1
    QLabel* Teade = nullptr; // why nothing can be edited, when so
    QPushButton* Salvesta = nullptr;
    QPushButton* Loobu = nullptr;

    // The foodstuff shown (0: none, nothing to edit). Its stored composition is read once the
    // panel is in sight, so that browsing the list reads nothing.
    void setFoodstuff(int id, const QString& name, const QString& unit);
    int foodstuff() const { return m_id; }
    const QString& foodstuffName() const { return m_name; }
    // The name and unit as the list now has them, while its row is being edited.
    void setNameAndUnit(const QString& name, const QString& unit);
    // Something typed differs from what is stored.
    bool isModified() const;
    // Checks what is shown and stores it; a refusal is shown and nothing is stored. False then.
    bool store();
    // Shows the stored composition again.
    void revert();

signals:
    // "Salvesta" (or Ctrl+S): the window stores the foodstuff's own row first, then calls store().
    void storeRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void load();
    void show(const nutrition::Composition& c);
    void followUnit();
    void followAllergenChoice();
    void followAllergenBox();
    void setEditable(bool editable);
    QString snapshot() const;
    // What the fields say; nothing when a number does not read (the user has been told).
    std::optional<nutrition::Composition> typed() const;

    int m_id = 0;
    QString m_name;
    QString m_unit;
    bool m_loaded = false;
    bool m_editable = false;
    bool m_showing = false; // filling the fields: no edit of the user's
    QString m_stored; // snapshot() of what was read
};
