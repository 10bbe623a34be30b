#pragma once
// The database's users: their role and the institutions they may touch. kelvo-admin's user
// commands and the program's "Kasutajad" window call these.
//
// Users are made and changed with the engine's own statements, which take no parameters: a name
// is checked against a narrow form and then quoted, a password is written as a literal with its
// quotes doubled, and neither is ever printed.

#include "platform/fb/Attachment.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Transaction.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace users {

// What was typed does not do: a name, a role or a password. Its text says why, in Estonian.
class InputError : public fb::Error {
public:
    using fb::Error::Error;
};

// The program's roles as the words an office uses ("haldur", "raamatupidaja", "kokk").
QStringList roleWords();
// KELVO_HALDUR etc. from a word or the role's own name, any case; InputError for another.
QString roleName(const QString& text);
// "haldur" for KELVO_HALDUR; another name as it is.
QString roleWord(const QString& name);

// The name as the engine keeps an unquoted one (upper case): letters (Estonian ones too), digits,
// "_", "." and "-", a letter first, at most 31 bytes; SYSDBA is not managed here. InputError else.
QString checkedName(const QString& text);
// Not empty, no control characters, only what the connection's character set holds.
QString checkedPassword(const QString& password);
// Both typed twice the same, then checked.
QString confirmedPassword(const QString& password, const QString& again);

QString quotedName(const QString& name);
QString passwordLiteral(const QString& password);

struct User {
    QString name;
    QString role; // KELVO_…, empty when none is granted
    QList<int> institutions;
};

// A short connection of its own for managing users, as the given user. Firebird lets only an
// administrator of its security database make and change users, and only in the role RDB$ADMIN
// named at connection: the session connects in it (an administrator gets it with the role
// haldur), and refuses anyone who is not an administrator of the program's database.
class Session {
public:
    Session(const QString& database, fb::Credentials credentials);

    std::vector<User> list();
    bool exists(const QString& name);
    // The institutions given that do not exist (the caller says so before changing anything).
    QList<int> unknownInstitutions(const QList<int>& ids);

    void add(const QString& name, const QString& password, const QString& role, const QList<int>& institutions);
    // An empty optional leaves that part as it is.
    void set(const QString& name, const std::optional<QString>& role, const std::optional<QList<int>>& institutions);
    void setPassword(const QString& name, const QString& password);
    void remove(const QString& name);
    // Each change above is one unit of work: committed whole, or nothing of it when it fails.
    // Nobody changes their own role or removes themselves here: the office would lose its last
    // administrator that way.

    // Who manages, as the engine names them.
    const QString& user() const { return m_user; }

private:
    QStringList rolesOf(const QString& name);
    // securityUser: the name is a user of the security database (the embedded engine takes names
    // that are not), whose admin role follows the role haldur.
    void setRole(const QString& name, const QString& role, bool securityUser);
    void setInstitutions(const QString& name, const QList<int>& ids);
    void revokeRole(const QString& name, const QString& role);

    fb::Attachment m_attachment;
    fb::Transaction m_transaction;
    QString m_user;
};

// Warning for a user who can change nothing: not an administrator and without institutions.
bool withoutInstitutions(const QString& role, const QList<int>& institutions);

} // namespace users
