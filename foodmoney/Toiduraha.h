#pragma once

#include "registers/BaseSimple.h"

class DataSet;
class DbLabel;
class EatingDays;
class QTabWidget;
class QToolButton;

// "Toiduraha arvutus": the eaters of the institution, the eating days of the selected eater in
// the month, their generation, and the month's food money calculation.
class TFToiduraha : public TFBaseSimple {
    Q_OBJECT

public:
    explicit TFToiduraha(QWidget* parent = nullptr);

    QToolButton* SpeedButton2 = nullptr;
    QToolButton* Calculation = nullptr;
    QTabWidget* Pages = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    DbGrid* IB_Grid1 = nullptr;
    DbLabel* GruppText = nullptr;
    DbLabel* NimiText = nullptr;
    NavigationBar* IB_NavigationBar2 = nullptr;
    UpdateBar* IB_UpdateBar2 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    DbGrid* IB_Grid2 = nullptr;

    DataSet* QPaevad = nullptr;
    DataSource* DPaevad = nullptr;

    void discardPendingChanges() override;

    void SpeedButton1Click();
    void SpeedButton2Click();
    void CalculationClick();

protected:
    void FormShow() override;
    void FormClose() override;
    void postPendingChanges() override;

private:
    EatingDays* m_days = nullptr;
};
