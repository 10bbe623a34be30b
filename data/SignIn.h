#pragma once
// Who is signed in: the role the connection acts in and the institutions the user may touch.

#include "platform/fb/Attachment.h"

#include <QString>

#include <functional>
#include <optional>
#include <set>

class TDModul;
struct DatabaseConfig;

namespace signin {

// The program's roles, the strongest first.
inline constexpr const char* kRoles[] = {"KELVO_HALDUR", "KELVO_RAAMATUPIDAJA", "KELVO_KOKK"};

// The strongest of the program's roles granted to the connection's user; empty when none is
// (SYSDBA and the owner need none, and a database made before the roles has them not).
QString grantedRole(fb::Attachment& attachment);

// Opens the database as the user and again in the role granted to them: Firebird 3 activates
// only a role named at connection. The credentials' role is set to it.
fb::Attachment attachInRole(const QString& database, fb::Credentials& credentials);

// Who this process signed in as, with the role (the data module's connection sets it): user
// management opens short connections of its own with the same name and password.
const fb::Credentials& signedInCredentials();
void setSignedInCredentials(const fb::Credentials& credentials);

// An embedded connection (one person, one file) names the operating system's user in the
// session's context KELVO_OS_KASUTAJA, for the journal: the engine's CURRENT_USER is SYSDBA there.
// A server's connection sets nothing; the journal trusts the context only where the engine says
// the connection is embedded (no NETWORK_PROTOCOL).
void nameOperatingSystemUser(fb::Attachment& attachment);
QString operatingSystemUser();

// The institutions the signed-in user may touch (the database's KASUTAJA_ASUTUSED); nothing when
// the database has no such procedure yet, every institution then being open.
std::optional<std::set<int>> allowedInstitutions(TDModul& modul);

// A server seat signs in unless ISC_USER and ISC_PASSWORD are both set (scripts, CI). The
// embedded engine checks no password: one person, one file.
bool needed(const DatabaseConfig& config);

// Asks for a name and password (false: given up) and answers as the user's ask gets them.
using Ask = std::function<bool(QString& user, QString& password)>;
enum class Outcome { SignedIn, GivenUp, Refused };
struct Result {
    Outcome outcome = Outcome::GivenUp;
    fb::Credentials credentials;
    fb::Attachment attachment; // the checked connection, in the role, for the data module to take
};
inline constexpr int kTries = 3;
// A wrong name or password is told ("Vale kasutajanimi või parool.") and asked again with the
// name kept; after three the answer is Refused. Any other failure of the connection is told in
// the program's words and ends it as Refused too. The connection that checked the password is
// kept open in the result, so that the program does not connect again.
Result signIn(const QString& database, const QString& lastUser, const Ask& ask);

// The last user name of this seat (kelvo.ini), never the password.
QString lastUser(const QString& iniPath = QStringLiteral("./kelvo.ini"));
void rememberUser(const QString& user, const QString& iniPath = QStringLiteral("./kelvo.ini"));

} // namespace signin
