#pragma once
// "Kasutajad": the database's users for an administrator: their role and the institutions they
// may touch; adding, changing, a new password and removing. The list on the left, the chosen
// user's form on the right.

#include "data/Users.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class TDModul;

class UsersDialog : public QDialog {
    Q_OBJECT

public:
    explicit UsersDialog(TDModul& modul, QWidget* parent = nullptr);

    QTableWidget* table = nullptr;
    QLineEdit* name = nullptr;
    QComboBox* role = nullptr;
    QListWidget* institutions = nullptr;
    QLineEdit* password = nullptr;
    QLineEdit* passwordAgain = nullptr;
    QPushButton* newButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* passwordButton = nullptr;
    QPushButton* removeButton = nullptr;

    // Reads the users again and selects the named one (none: the first).
    void refresh(const QString& select = {});

private:
    void showUser();
    void newClick();
    void saveClick();
    void passwordClick();
    void removeClick();
    QList<int> checkedInstitutions() const;
    QString institutionNames(const QList<int>& ids) const;
    const users::User* current() const;

    TDModul& m_modul;
    std::vector<users::User> m_users;
    QMap<int, QString> m_institutionNames;
    bool m_new = false;
};
