// kelvo-admin user: the database's users, their role and the institutions they may touch, through
// the same functions as the program's "Kasutajad" window (data/Users.h).

#include "tools/kelvo-admin/Admin.h"
#include "tools/kelvo-admin/Terminal.h"

#include "data/SignIn.h"
#include "data/Users.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"

#include <iostream>
#include <string>

#include <unistd.h>

namespace {

// The name and role are checked before anything is opened: a wrong one is a wrong argument.
template <class F> QString argument(F&& check, const QString& text)
{
    // main() answers a UsageError with the usage text and status 2, so a bad name or role has to
    // leave here as one. The template lets the same wrapper serve both check functions.
    try {
        return check(text);
    } catch (const users::InputError& e) {
        throw admin::UsageError(e.message());
    }
}

QString userName(const QString& text)
{
    return argument(users::checkedName, text);
}

QString roleName(const QString& text)
{
    return argument(users::roleName, text);
}

// Refused before anything is opened: there is nobody to ask.
void requirePasswordSource(const admin::Options& options)
{
    if (!options.has(QStringLiteral("--password-stdin")) && !isatty(STDIN_FILENO))
        throw admin::UsageError(QStringLiteral(
            "Parooli saab küsida ainult terminalis; skriptis anna see standardsisendist (--password-stdin)."));
}

QString asked(const QString& prompt)
{
    // main() has no handler for a TerminalError thrown by a running command. As an fb::Error it
    // ends with the message alone and status 1, without the usage text.
    try {
        return admin::askSecret(prompt);
    } catch (const admin::TerminalError& e) {
        throw fb::Error(e.reason());
    }
}

// One line from standard input with --password-stdin, otherwise asked twice on the terminal.
QString newPassword(const admin::Options& options)
{
    if (options.has(QStringLiteral("--password-stdin"))) {
        std::string line;
        // At the end of input getline fails only if it read nothing, so a last line without a line
        // feed is accepted. An empty line gets through and is left to checkedPassword.
        if (!std::getline(std::cin, line))
            throw fb::Error(QStringLiteral("Parooli ei antud."));
        // getline removes the LF but not the CR of a CR LF ending: "abc\r" becomes "abc".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return users::checkedPassword(QString::fromStdString(line));
    }
    // The first answer is taken in a statement of its own because C++ does not fix the order in
    // which function arguments are evaluated; with both calls inside confirmedPassword the second
    // prompt could come first.
    const QString first = asked(QStringLiteral("Parool: "));
    return users::confirmedPassword(first, asked(QStringLiteral("Parool uuesti: ")));
}

// The institutions given, each one checked to exist.
QList<int> institutions(users::Session& session, const admin::Options& options)
{
    // Repeated ids are dropped and the order given is kept: 3, 5, 3 becomes 3, 5. The whole list
    // is then checked in one call, and the error names just the first unknown id.
    QList<int> out;
    for (const QString& text : options.all(QStringLiteral("--institution")))
        if (const int id = admin::institutionId(text); !out.contains(id))
            out << id;
    if (const QList<int> unknown = session.unknownInstitutions(out); !unknown.isEmpty())
        throw fb::Error(QStringLiteral("Asutust %1 ei ole.").arg(unknown.constFirst()));
    return out;
}

void warnWithoutInstitutions(const QString& role, const QList<int>& ids, const QString& name)
{
    // A warning only: by the time addUser calls this the user has been created, and the command
    // still returns 0.
    if (users::withoutInstitutions(role, ids))
        admin::printErr(QStringLiteral("Hoiatus: kasutajal %1 ei ole ühtegi asutust, ta ei saa midagi muuta.\n")
                            .arg(admin::field(name)));
}

// The database brought up to date, then a session of its own for the users.
struct Work {
    // Members are built in this order and destroyed in reverse, so modul must stay first: session
    // reads the database name from it and is gone before it. The destructor's body runs before
    // either is destroyed, so DModul is already null when modul goes.
    std::unique_ptr<TDModul> modul = admin::openDatabase();
    users::Session session{modul->IBConn.databaseName(), signin::signedInCredentials()};
    ~Work() { DModul = nullptr; }
};

// The order keeps the password last: arguments are checked without a database, then the
// institutions and the name against it. Nobody is asked to type a password for a name that is
// already taken.
int addUser(const QStringList& args)
{
    const admin::Options options
        = admin::parseOptions(args, {{QStringLiteral("--role"), QStringLiteral("--institution")},
                                     {QStringLiteral("--password-stdin")},
                                     1,
                                     1,
                                     {QStringLiteral("--institution")}});
    const QString name = userName(options.words.constFirst());
    if (!options.has(QStringLiteral("--role")))
        throw admin::UsageError(QStringLiteral("Roll puudub (--role haldur|raamatupidaja|kokk)."));
    const QString role = roleName(options.value(QStringLiteral("--role")));
    requirePasswordSource(options);
    Work w;
    const QList<int> ids = institutions(w.session, options);
    if (w.session.exists(name))
        throw fb::Error(QStringLiteral("Kasutaja %1 on juba olemas.").arg(admin::field(name)));
    w.session.add(name, newPassword(options), role, ids);
    admin::printOut(QStringLiteral("Kasutaja %1 on loodud (%2).\n").arg(admin::field(name), users::roleWord(role)));
    warnWithoutInstitutions(role, ids, name);
    return 0;
}

// Role and institutions are changed independently, and an empty optional tells set() that an
// option was not given. "set mari --institution 3 --institution 3" passes no role and the list
// {3}; "set mari --role kokk" passes a role and no list.
int setUser(const QStringList& args)
{
    const admin::Options options
        = admin::parseOptions(args, {{QStringLiteral("--role"), QStringLiteral("--institution")},
                                     {QStringLiteral("--no-institution")},
                                     1,
                                     1,
                                     {QStringLiteral("--institution")}});
    const QString name = userName(options.words.constFirst());
    const bool newRole = options.has(QStringLiteral("--role"));
    const bool noneGiven = options.has(QStringLiteral("--no-institution"));
    const bool newInstitutions = options.has(QStringLiteral("--institution"));
    if (noneGiven && newInstitutions)
        throw admin::UsageError(QStringLiteral("Võtmeid --institution ja --no-institution ei saa koos anda."));
    if (!newRole && !newInstitutions && !noneGiven)
        throw admin::UsageError(QStringLiteral("Muuta pole midagi: anna --role, --institution või --no-institution."));
    const std::optional<QString> role
        = newRole ? std::optional(roleName(options.value(QStringLiteral("--role")))) : std::nullopt;
    Work w;
    std::optional<QList<int>> ids;
    // With --no-institution there is no --institution to collect, since both together were refused
    // above. ids then holds an empty list, which is not the same as an ids without a value.
    if (newInstitutions || noneGiven)
        ids = institutions(w.session, options);
    w.session.set(name, role, ids);
    admin::printOut(QStringLiteral("Kasutaja %1 on muudetud.\n").arg(admin::field(name)));
    return 0;
}

int changePassword(const QStringList& args)
{
    const admin::Options options = admin::parseOptions(args, {{}, {QStringLiteral("--password-stdin")}, 1, 1});
    const QString name = userName(options.words.constFirst());
    requirePasswordSource(options);
    Work w;
    // Looked up before newPassword() runs, so a mistyped name is reported without asking for a
    // password twice.
    if (!w.session.exists(name))
        throw fb::Error(QStringLiteral("Kasutajat %1 ei ole.").arg(admin::field(name)));
    w.session.setPassword(name, newPassword(options));
    admin::printOut(QStringLiteral("Kasutaja %1 parool on muudetud.\n").arg(admin::field(name)));
    return 0;
}

int removeUser(const QStringList& args)
{
    const admin::Options options = admin::parseOptions(args, {{}, {}, 1, 1});
    const QString name = userName(options.words.constFirst());
    Work w;
    w.session.remove(name);
    admin::printOut(QStringLiteral("Kasutaja %1 on eemaldatud.\n").arg(admin::field(name)));
    return 0;
}

int listUsers(const QStringList& args)
{
    // Parsed only for its errors: list takes no words or options, so the result is dropped.
    admin::parseOptions(args, {});
    Work w;
    // The header has the same widths as the rows below, and a negative width pads on the right.
    // The whole table is gathered in one string and printed once, after every user has been read.
    QString out = QStringLiteral("%1  %2  %3\n")
                      .arg(QStringLiteral("Kasutaja"), -31)
                      .arg(QStringLiteral("Roll"), -13)
                      .arg(QStringLiteral("Asutused"));
    for (const users::User& u : w.session.list()) {
        QStringList ids;
        for (const int id : u.institutions)
            ids << QString::number(id);
        // For this role the ids are not shown, whatever the list holds. For others, 3 and 5 give
        // "3, 5", and an empty list ends up as "-" in the row.
        const QString where
            = u.role == QLatin1String("KELVO_HALDUR") ? QStringLiteral("kõik") : ids.join(QStringLiteral(", "));
        out += QStringLiteral("%1  %2  %3\n")
                   .arg(admin::field(u.name), -31)
                   .arg(u.role.isEmpty() ? QStringLiteral("-") : users::roleWord(u.role), -13)
                   .arg(where.isEmpty() ? QStringLiteral("-") : where);
    }
    admin::printOut(out);
    return 0;
}

} // namespace

// The first word picks the action and the rest goes to its function, which parses its own options.
// A missing or unknown action throws a UsageError, so main() prints the usage text and returns 2.
int userCommand(const QStringList& args)
{
    if (args.isEmpty())
        throw admin::UsageError(QStringLiteral("Käsul user puudub tegevus (add, list, set, password, remove)."));
    const QString action = args.constFirst();
    const QStringList rest = args.mid(1);
    if (action == QLatin1String("add"))
        return addUser(rest);
    if (action == QLatin1String("list"))
        return listUsers(rest);
    if (action == QLatin1String("set"))
        return setUser(rest);
    if (action == QLatin1String("password"))
        return changePassword(rest);
    if (action == QLatin1String("remove"))
        return removeUser(rest);
    throw admin::UsageError(QStringLiteral("Tundmatu tegevus „%1“ (add, list, set, password, remove).").arg(action));
}
