#pragma once

#include <QDialog>

class QComboBox;
class QSpinBox;
class QPushButton;
class QMainWindow;

// "Valik": the choice of the current institution and month.
class TDSelectLadu : public QDialog {
    Q_OBJECT

public:
    explicit TDSelectLadu(QMainWindow* mainWindow);

    QComboBox* Ladu = nullptr;
    QComboBox* Kuu = nullptr;
    QSpinBox* Aasta = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

    void FormShow();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill();

    QMainWindow* m_mainWindow;
    bool m_filled = false;
};
