#pragma once

#include "registers/BaseSimple.h"

class CompositionPanel;
class QTabWidget;

// "Toiduained": the list of foodstuffs, and on the page "Koostis" the composition and allergens
// of the current one.
class TFToiduained : public TFRegister {
    Q_OBJECT

public:
    explicit TFToiduained(QWidget* parent = nullptr);

    QTabWidget* Pages = nullptr;
    QWidget* TabSheet1 = nullptr; // "Toiduained", the list
    CompositionPanel* Koostis = nullptr; // "Koostis"

    void discardPendingChanges() override;

protected:
    void postPendingChanges() override;

private:
    // The composition shown follows the list's current foodstuff; leaving one whose composition
    // was changed asks first.
    void followFoodstuff();
    void returnTo(int foodstuff);
    void KoostisStore();

    bool m_returning = false;
};
