#pragma once

#include <QDialog>

#include <functional>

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
    // Asked when OK is pressed, before the choice is made; false keeps the dialog open and the
    // current choice as it is.
    std::function<bool()> beforeConfirm;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill();

    QMainWindow* m_mainWindow;
    bool m_filled = false;
};
