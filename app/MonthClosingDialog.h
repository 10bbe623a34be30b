#pragma once
// "Kuu sulgemine": the current institution's selected month, whether it is closed, its
// reconciliation, the closings and reopenings so far; closing and reopening with a reason.

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TDModul;

class MonthClosingDialog : public QDialog {
    Q_OBJECT

public:
    // beforeChange is asked before the month is closed or reopened: the windows showing the
    // month's data close first (false: one of them kept a row, nothing is changed).
    MonthClosingDialog(TDModul& modul, std::function<bool()> beforeChange, QWidget* parent = nullptr);

    QLabel* state = nullptr;
    QPlainTextEdit* report = nullptr;
    QTableWidget* events = nullptr;
    QLineEdit* reason = nullptr;
    QPushButton* checkButton = nullptr;
    QPushButton* closeButton = nullptr;
    QPushButton* reopenButton = nullptr;

private:
    void refresh();
    void checkClick();
    void closeClick();
    void reopenClick();

    TDModul& m_modul;
    std::function<bool()> m_beforeChange;
};
