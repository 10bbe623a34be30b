/*
 * Signs a user in and finds the role and the institutions that go with the name. signIn asks for a
 * name and password, attachInRole connects to read the granted role and connects again when the
 * credentials name another one, and the resulting connection travels out in the Result. The
 * credentials of the process live in one shared object that signIn does not fill: the caller does
 * so with setSignedInCredentials.
 */
#include "data/SignIn.h"

#include "data/DatabaseConfig.h"
#include "data/database.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"
#include "platform/ini/IniFile.h"
#include "platform/messages/Messages.h"

#include <QProcessEnvironment>

#include <pwd.h>
#include <unistd.h>

namespace signin {

QString grantedRole(fb::Attachment& attachment)
{
    fb::Transaction t(attachment);
    fb::Statement st(t, QStringLiteral("select trim(rdb$relation_name) from rdb$user_privileges "
                                       "where rdb$user = current_user and rdb$user_type = 8 and rdb$privilege = 'M' "
                                       "and rdb$object_type = 13"));
    QStringList granted;
    for (fb::Cursor c = st.open(t); c.next();)
        granted << c.value(0).toString();
    t.commit();
    // The order of kRoles decides, not the order of the rows: a user granted KELVO_KOKK and
    // KELVO_RAAMATUPIDAJA gets KELVO_RAAMATUPIDAJA.
    for (const char* role : kRoles)
        if (granted.contains(QLatin1String(role)))
            return QLatin1String(role);
    return QString();
}

fb::Attachment attachInRole(const QString& database, fb::Credentials& credentials)
{
    fb::Attachment a = fb::Attachment::attach(database, credentials);
    const QString role = grantedRole(a);
    // Two empty roles are equal too, so a user without a granted role keeps the first connection.
    if (role == credentials.role)
        return a;
    credentials.role = role;
    a.detach();
    return fb::Attachment::attach(database, credentials);
}

namespace {
fb::Credentials& signedInStore()
{
    // Read from the environment at the first call only. Later calls return the same object, so a
    // reference held from signedInCredentials shows what setSignedInCredentials writes.
    static fb::Credentials credentials = fb::Credentials::fromEnvironment();
    return credentials;
}
} // namespace

const fb::Credentials& signedInCredentials()
{
    return signedInStore();
}

void setSignedInCredentials(const fb::Credentials& credentials)
{
    signedInStore() = credentials;
}

QString operatingSystemUser()
{
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(getuid());
}

void nameOperatingSystemUser(fb::Attachment& attachment)
{
    fb::Transaction t(attachment);
    fb::Statement st(t, QStringLiteral("select rdb$set_context('USER_SESSION', 'KELVO_OS_KASUTAJA', cast(? as "
                                       "varchar(63) character set utf8)) from rdb$database "
                                       "where rdb$get_context('SYSTEM', 'NETWORK_PROTOCOL') is null"));
    // Cut to the 63 characters of the cast, since a longer name would make the statement fail.
    st.setParam(0, operatingSystemUser().left(63));
    // The context is set while the row is fetched, so the cursor is read through although its
    // value is not used.
    for (fb::Cursor c = st.open(t); c.next();) { }
    t.commit();
}

std::optional<std::set<int>> allowedInstitutions(TDModul& modul)
{
    ScratchQuery exists(modul.Trans);
    exists.setSql(QStringLiteral("select 1 as x from rdb$procedures where rdb$procedure_name = 'KASUTAJA_ASUTUSED'"));
    const bool present = exists.run();
    // Selecting from a procedure that does not exist would fail, so the system table is asked
    // first. No value means no restriction; an empty set means no institution at all.
    if (!present) {
        modul.Trans.autoCommit();
        return std::nullopt;
    }
    ForwardCursor cursor(modul.Trans);
    cursor.setSql(QStringLiteral("select asutusid from kasutaja_asutused"));
    std::set<int> out;
    for (cursor.open(); !cursor.eof(); cursor.next())
        out.insert(cursor.value(QStringLiteral("ASUTUSID")).toInt());
    cursor.close();
    modul.Trans.autoCommit();
    return out;
}

bool needed(const DatabaseConfig& config)
{
    const auto env = QProcessEnvironment::systemEnvironment();
    return !config.server.isEmpty()
           && (env.value(QStringLiteral("ISC_USER")).isEmpty() || env.value(QStringLiteral("ISC_PASSWORD")).isEmpty());
}

Result signIn(const QString& database, const QString& lastUser, const Ask& ask)
{
    // The name lives outside the loop and the password inside it, so a new try starts with the
    // name typed last and an empty password.
    QString user = lastUser;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        QString password;
        if (!ask(user, password))
            return {};
        fb::Credentials credentials{user.trimmed(), password, {}};
        try {
            // attachInRole writes the role into credentials, so they are copied into the Result
            // only after it.
            fb::Attachment attachment = attachInRole(database, credentials);
            return {Outcome::SignedIn, credentials, std::move(attachment)};
        } catch (const fb::DatabaseError& e) {
            // Only a refused login is worth another try; any other failure ends the loop at once.
            if (!e.isLoginRefused()) {
                ErrorBoxText(QStringLiteral("Andmebaasiga %1 ei saa ühendust. %2").arg(database, e.plainText()));
                return {Outcome::Refused, {}, {}};
            }
            ErrorBoxText(QStringLiteral("Vale kasutajanimi või parool."));
        }
    }
    return {Outcome::Refused, {}, {}};
}

namespace {
const QString kSection = QStringLiteral("Database");
const QString kUserKey = QStringLiteral("LastUser");
} // namespace

QString lastUser(const QString& iniPath)
{
    return IniFile(iniPath).value(kSection, kUserKey);
}

void rememberUser(const QString& user, const QString& iniPath)
{
    IniFile ini(iniPath);
    if (ini.value(kSection, kUserKey) == user)
        return;
    ini.setValue(kSection, kUserKey, user);
    ini.save(); // a seat whose file cannot be written asks for the name again next time
}

} // namespace signin
