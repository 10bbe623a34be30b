#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "Sisselogimine": the user name and password of a server seat.
class TSignInDialog : public QDialog {
    Q_OBJECT

public:
    explicit TSignInDialog(QWidget* parent = nullptr);

    QLineEdit* Kasutaja = nullptr;
    QLineEdit* Parool = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // Shows the dialog with the name given and the password empty; false when it was cancelled.
    bool ask(QString& user, QString& password);
};
