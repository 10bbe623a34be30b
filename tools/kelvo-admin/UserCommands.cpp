// kelvo-admin user: the database's users, their role and the institutions they may touch.
//
// Users are made and changed with the engine's own statements, which take no parameters: a name
// is checked against a narrow form and then quoted, a password is written as a literal with its
// quotes doubled, and neither is ever printed.

#include "tools/kelvo-admin/Admin.h"

#include "data/database.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/fb/Win1252.h"

#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

struct Role {
    const char* word;
    const char* name;
};

const Role kRoles[] = {
    {"haldur", "KELVO_HALDUR"},
    {"raamatupidaja", "KELVO_RAAMATUPIDAJA"},
    {"kokk", "KELVO_KOKK"},
};

QString roleName(const QString& text)
{
    for (const Role& r : kRoles)
        if (text.compare(QLatin1String(r.word), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String(r.name), Qt::CaseInsensitive) == 0)
            return QLatin1String(r.name);
    throw admin::UsageError(
        QStringLiteral("Tundmatu roll „%1“: võimalikud on haldur, raamatupidaja ja kokk.").arg(text));
}

QString roleWord(const QString& name)
{
    for (const Role& r : kRoles)
        if (name == QLatin1String(r.name))
            return QLatin1String(r.word);
    return name;
}

// The name as the engine keeps an unquoted one: upper case. Letters (Estonian ones too), digits,
// "_", "." and "-", at most 31 bytes as the engine stores it; no space or quote ever reaches SQL.
QString userName(const QString& text)
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[\\p{L}][\\p{L}0-9_.-]*")));
    const QString name = text.toUpper();
    if (!form.match(text).hasMatch() || name.toUtf8().size() > 31)
        throw admin::UsageError(QStringLiteral("Kasutajanimi „%1“ ei sobi: lubatud on tähed, numbrid, „_“, „.“ ja „-“, "
                                               "esimene märk täht, kokku kuni 31 baiti.")
                                    .arg(text));
    if (const char32_t c = fb::win1252::firstUnencodable(name))
        throw admin::UsageError(QStringLiteral("Kasutajanimes ei saa olla märki „%1“.").arg(QString::fromUcs4(&c, 1)));
    if (name == QLatin1String("SYSDBA"))
        throw admin::UsageError(QStringLiteral("Kasutajat SYSDBA ei hallata siin."));
    return name;
}

QString quotedName(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString passwordLiteral(const QString& password)
{
    return u'\'' + QString(password).replace(u'\'', QStringLiteral("''")) + u'\'';
}

QString checkedPassword(const QString& password)
{
    if (password.isEmpty())
        throw fb::Error(QStringLiteral("Parool ei tohi olla tühi."));
    for (const QChar c : password)
        if (c.category() == QChar::Other_Control)
            throw fb::Error(QStringLiteral("Paroolis ei tohi olla juhtmärke."));
    if (const char32_t c = fb::win1252::firstUnencodable(password))
        throw fb::Error(QStringLiteral("Paroolis ei saa olla märki „%1“.").arg(QString::fromUcs4(&c, 1)));
    return password;
}

std::string readLine(bool echo)
{
    termios saved{};
    const bool terminal = !echo && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool got = bool(std::getline(std::cin, line));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    if (!got)
        throw fb::Error(QStringLiteral("Parooli ei antud."));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Refused before anything is opened: there is nobody to ask.
void requirePasswordSource(const admin::Options& options)
{
    if (!options.has(QStringLiteral("--password-stdin")) && !isatty(STDIN_FILENO))
        throw admin::UsageError(QStringLiteral(
            "Parooli saab küsida ainult terminalis; skriptis anna see standardsisendist (--password-stdin)."));
}

// One line from standard input with --password-stdin, otherwise asked twice on the terminal.
QString newPassword(const admin::Options& options)
{
    requirePasswordSource(options);
    if (options.has(QStringLiteral("--password-stdin")))
        return checkedPassword(QString::fromStdString(readLine(true)));
    std::fputs("Parool: ", stderr);
    std::fflush(stderr);
    const QString first = QString::fromStdString(readLine(false));
    std::fputs("Parool uuesti: ", stderr);
    std::fflush(stderr);
    if (QString::fromStdString(readLine(false)) != first)
        throw fb::Error(QStringLiteral("Paroolid ei ole samad."));
    return checkedPassword(first);
}

void run(fb::Transaction& t, const QString& sql, const std::vector<QVariant>& params = {})
{
    fb::Statement st(t, sql);
    for (size_t i = 0; i < params.size(); ++i)
        st.setParam(int(i), params[i]);
    st.execute(t);
}

std::vector<std::vector<QVariant>> rows(fb::Transaction& t, const QString& sql,
                                        const std::vector<QVariant>& params = {})
{
    fb::Statement st(t, sql);
    for (size_t i = 0; i < params.size(); ++i)
        st.setParam(int(i), params[i]);
    fb::Cursor c = st.open(t);
    std::vector<std::vector<QVariant>> out;
    while (c.next())
        out.push_back(c.takeRow());
    return out;
}

void requireAdministrator(fb::Transaction& t)
{
    if (!rows(t, QStringLiteral("select 1 from rdb$database where KASUTAJA_HALDUR()")).empty())
        return;
    throw fb::Error(QStringLiteral("Teil ei ole õigust kasutajaid hallata: see on halduri töö."));
}

QStringList rolesOf(fb::Transaction& t, const QString& name)
{
    QStringList out;
    for (const auto& r : rows(t,
                              QStringLiteral("select trim(rdb$relation_name) from rdb$user_privileges "
                                             "where rdb$user = ? and rdb$privilege = 'M' and rdb$user_type = 8 "
                                             "and rdb$relation_name starting with 'KELVO_' order by 1"),
                              {name}))
        out << r.front().toString();
    return out;
}

bool userExists(fb::Transaction& t, const QString& name)
{
    return !rows(t, QStringLiteral("select 1 from sec$users where sec$user_name = ?"), {name}).empty();
}

// The institutions given, each one checked to exist.
QList<int> institutions(fb::Transaction& t, const admin::Options& options)
{
    QList<int> out;
    for (const QString& text : options.all(QStringLiteral("--institution"))) {
        const int id = admin::institutionId(text);
        if (rows(t, QStringLiteral("select 1 from asutus where id = ?"), {id}).empty())
            throw fb::Error(QStringLiteral("Asutust %1 ei ole.").arg(id));
        if (!out.contains(id))
            out << id;
    }
    return out;
}

void setRole(fb::Transaction& t, const QString& name, const QString& role)
{
    for (const QString& old : rolesOf(t, name))
        if (old != role)
            run(t, QStringLiteral("revoke %1 from user %2").arg(old, quotedName(name)));
    run(t, QStringLiteral("grant %1 to user %2").arg(role, quotedName(name)));
    // Making and changing users is the security database's; only its administrators may.
    run(t, QStringLiteral("alter user %1 %2 admin role using plugin Srp")
               .arg(quotedName(name),
                    role == QLatin1String("KELVO_HALDUR") ? QStringLiteral("grant") : QStringLiteral("revoke")));
}

void setInstitutions(fb::Transaction& t, const QString& name, const QList<int>& ids)
{
    run(t, QStringLiteral("delete from KASUTAJA_ASUTUS where KASUTAJA = ?"), {name});
    for (const int id : ids)
        run(t, QStringLiteral("insert into KASUTAJA_ASUTUS (KASUTAJA, ASUTUSID) values (?, ?)"), {name, id});
}

void warnWithoutInstitutions(const QString& role, const QList<int>& ids, const QString& name)
{
    if (ids.isEmpty() && role != QLatin1String("KELVO_HALDUR"))
        admin::printErr(QStringLiteral("Hoiatus: kasutajal %1 ei ole ühtegi asutust, ta ei saa midagi muuta.\n")
                            .arg(admin::field(name)));
}

struct Work {
    std::unique_ptr<TDModul> modul = admin::openDatabase();
    fb::Transaction t{modul->IBConn.attachment()};
    Work() { requireAdministrator(t); }
    ~Work() { DModul = nullptr; }
};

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
    const QList<int> ids = institutions(w.t, options);
    if (userExists(w.t, name))
        throw fb::Error(QStringLiteral("Kasutaja %1 on juba olemas.").arg(admin::field(name)));
    const QString password = newPassword(options);
    run(w.t,
        QStringLiteral("create user %1 password %2 using plugin Srp").arg(quotedName(name), passwordLiteral(password)));
    setRole(w.t, name, role);
    setInstitutions(w.t, name, ids);
    w.t.commit();
    admin::printOut(QStringLiteral("Kasutaja %1 on loodud (%2).\n").arg(admin::field(name), roleWord(role)));
    warnWithoutInstitutions(role, ids, name);
    return 0;
}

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
    const QString role = newRole ? roleName(options.value(QStringLiteral("--role"))) : QString();
    Work w;
    if (!userExists(w.t, name))
        throw fb::Error(QStringLiteral("Kasutajat %1 ei ole.").arg(admin::field(name)));
    const QList<int> ids = institutions(w.t, options);
    if (newRole)
        setRole(w.t, name, role);
    if (newInstitutions || noneGiven)
        setInstitutions(w.t, name, ids);
    w.t.commit();
    admin::printOut(QStringLiteral("Kasutaja %1 on muudetud.\n").arg(admin::field(name)));
    return 0;
}

int changePassword(const QStringList& args)
{
    const admin::Options options = admin::parseOptions(args, {{}, {QStringLiteral("--password-stdin")}, 1, 1});
    const QString name = userName(options.words.constFirst());
    requirePasswordSource(options);
    Work w;
    if (!userExists(w.t, name))
        throw fb::Error(QStringLiteral("Kasutajat %1 ei ole.").arg(admin::field(name)));
    const QString password = newPassword(options);
    run(w.t,
        QStringLiteral("alter user %1 password %2 using plugin Srp").arg(quotedName(name), passwordLiteral(password)));
    w.t.commit();
    admin::printOut(QStringLiteral("Kasutaja %1 parool on muudetud.\n").arg(admin::field(name)));
    return 0;
}

int removeUser(const QStringList& args)
{
    const admin::Options options = admin::parseOptions(args, {{}, {}, 1, 1});
    const QString name = userName(options.words.constFirst());
    Work w;
    const bool exists = userExists(w.t, name);
    const QStringList roles = rolesOf(w.t, name);
    if (!exists && roles.isEmpty())
        throw fb::Error(QStringLiteral("Kasutajat %1 ei ole.").arg(admin::field(name)));
    for (const QString& role : roles)
        run(w.t, QStringLiteral("revoke %1 from user %2").arg(role, quotedName(name)));
    setInstitutions(w.t, name, {});
    if (exists)
        run(w.t, QStringLiteral("drop user %1 using plugin Srp").arg(quotedName(name)));
    w.t.commit();
    admin::printOut(QStringLiteral("Kasutaja %1 on eemaldatud.\n").arg(admin::field(name)));
    return 0;
}

int listUsers(const QStringList& args)
{
    admin::parseOptions(args, {});
    Work w;
    const auto users = rows(w.t, QStringLiteral("select trim(sec$user_name) from sec$users where sec$plugin = 'Srp' "
                                                "union select trim(rdb$user) from rdb$user_privileges "
                                                "where rdb$privilege = 'M' and rdb$user_type = 8 "
                                                "and rdb$relation_name starting with 'KELVO_' "
                                                "union select KASUTAJA from KASUTAJA_ASUTUS order by 1"));
    QString out = QStringLiteral("%1  %2  %3\n")
                      .arg(QStringLiteral("Kasutaja"), -31)
                      .arg(QStringLiteral("Roll"), -13)
                      .arg(QStringLiteral("Asutused"));
    for (const auto& u : users) {
        const QString name = u.front().toString();
        QStringList roles;
        for (const QString& r : rolesOf(w.t, name))
            roles << roleWord(r);
        QStringList ids;
        for (const auto& r :
             rows(w.t, QStringLiteral("select ASUTUSID from KASUTAJA_ASUTUS where KASUTAJA = ? order by 1"), {name}))
            ids << r.front().toString();
        const QString where
            = roles.contains(QLatin1String("haldur")) ? QStringLiteral("kõik") : ids.join(QStringLiteral(", "));
        out += QStringLiteral("%1  %2  %3\n")
                   .arg(admin::field(name), -31)
                   .arg(roles.isEmpty() ? QStringLiteral("-") : roles.join(QStringLiteral(", ")), -13)
                   .arg(where.isEmpty() ? QStringLiteral("-") : where);
    }
    w.t.commit();
    admin::printOut(out);
    return 0;
}

} // namespace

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
