/*
 * Checks typed names, roles and passwords, and manages users, their role grants and their
 * institution rows over a connection of its own. The constructor of Session lets only an
 * administrator through; after that the methods share one transaction, which is used again after
 * each commit or rollback. The public methods that change something run inside unit, while the
 * private helpers leave committing to them. Session compares and quotes names exactly as given, so
 * they have to arrive in the upper-case form that checkedName returns.
 */
#include "data/Users.h"

#include "platform/fb/Statement.h"
#include "platform/fb/Win1252.h"

#include <QRegularExpression>

namespace users {

namespace {

struct Role {
    const char* word;
    const char* name;
};

// The order counts: Session::list shows the first of these roles that a user holds, so the
// strongest stands first, as in signin::kRoles.
const Role kRoles[] = {
    {"haldur", "KELVO_HALDUR"},
    {"raamatupidaja", "KELVO_RAAMATUPIDAJA"},
    {"kokk", "KELVO_KOKK"},
};

const QString kHaldur = QStringLiteral("KELVO_HALDUR");
const QString kAdminRole = QStringLiteral("RDB$ADMIN");

// The encoder answers 0 when every character can be encoded, which becomes an empty string here;
// otherwise the result is the offending character, ready for a message.
QString firstUnencodable(const QString& text)
{
    if (const char32_t c = fb::win1252::firstUnencodable(text))
        return QString::fromUcs4(&c, 1);
    return QString();
}

void run(fb::Transaction& t, const QString& sql, const std::vector<QVariant>& params = {})
{
    fb::Statement st(t, sql);
    for (size_t i = 0; i < params.size(); ++i)
        st.setParam(int(i), params[i]);
    st.execute(t);
}

// Reads the whole result before returning, so a caller can run further statements in the same
// transaction while looping over the rows, as revokeRole does.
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

// Works on a copy: whatever role the credentials named is replaced without touching the caller's
// own.
fb::Credentials inAdminRole(fb::Credentials credentials)
{
    credentials.role = kAdminRole;
    return credentials;
}

// Runs one change as one unit of work: a failure leaves nothing of it.
template <class F> void unit(fb::Transaction& t, F&& change)
{
    // The change reports failure by throwing, and the same exception goes on to the caller after
    // the rollback. Units must not be nested, as the inner commit would end the outer one's work
    // half done.
    try {
        change();
        t.commit();
    } catch (...) {
        if (t.isActive())
            t.rollback();
        throw;
    }
}

} // namespace

QStringList roleWords()
{
    QStringList out;
    for (const Role& r : kRoles)
        out << QLatin1String(r.word);
    return out;
}

QString roleName(const QString& text)
{
    for (const Role& r : kRoles)
        if (text.compare(QLatin1String(r.word), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String(r.name), Qt::CaseInsensitive) == 0)
            return QLatin1String(r.name);
    throw InputError(QStringLiteral("Tundmatu roll „%1“: võimalikud on haldur, raamatupidaja ja kokk.").arg(text));
}

QString roleWord(const QString& name)
{
    for (const Role& r : kRoles)
        if (name == QLatin1String(r.name))
            return QLatin1String(r.word);
    return name;
}

QString checkedName(const QString& text)
{
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[\\p{L}][\\p{L}0-9_.-]*")));
    const QString name = text.toUpper();
    // The limit counts UTF-8 bytes of the upper-case name, not characters. Fifteen "Õ" and a digit
    // make 31 bytes and pass; sixteen "Õ" make 32 and are refused.
    if (!form.match(text).hasMatch() || name.toUtf8().size() > 31)
        throw InputError(QStringLiteral("Kasutajanimi „%1“ ei sobi: lubatud on tähed, numbrid, „_“, „.“ ja „-“, "
                                        "esimene märk täht, kokku kuni 31 baiti.")
                             .arg(text));
    if (const QString c = firstUnencodable(name); !c.isEmpty())
        throw InputError(QStringLiteral("Kasutajanimes ei saa olla märki „%1“.").arg(c));
    // Compared after the change to upper case, so "sysdba" is refused as well.
    if (name == QLatin1String("SYSDBA"))
        throw InputError(QStringLiteral("Kasutajat SYSDBA ei hallata siin."));
    return name;
}

QString checkedPassword(const QString& password)
{
    if (password.isEmpty())
        throw InputError(QStringLiteral("Parool ei tohi olla tühi."));
    for (const QChar c : password)
        if (c.category() == QChar::Other_Control)
            throw InputError(QStringLiteral("Paroolis ei tohi olla juhtmärke."));
    if (const QString c = firstUnencodable(password); !c.isEmpty())
        throw InputError(QStringLiteral("Paroolis ei saa olla märki „%1“.").arg(c));
    return password;
}

QString confirmedPassword(const QString& password, const QString& again)
{
    if (password != again)
        throw InputError(QStringLiteral("Paroolid ei ole samad."));
    return checkedPassword(password);
}

QString quotedName(const QString& name)
{
    // A quote inside the name is doubled so that it cannot end the identifier early: A"B becomes
    // "A""B". The copy is needed because replace changes the string it is called on.
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString passwordLiteral(const QString& password)
{
    // Doubling the apostrophe is enough, since a Firebird string literal has no backslash escapes:
    // it's becomes 'it''s'.
    return u'\'' + QString(password).replace(u'\'', QStringLiteral("''")) + u'\'';
}

bool withoutInstitutions(const QString& role, const QList<int>& institutions)
{
    return institutions.isEmpty() && role != kHaldur;
}

// Members are built in the order the class declares them, so the attachment has to be declared
// before the transaction that runs on it. The reverse order at destruction ends the transaction
// first.
Session::Session(const QString& database, fb::Credentials credentials)
    : m_attachment(fb::Attachment::attach(database, inAdminRole(std::move(credentials))))
    , m_transaction(m_attachment)
{
    // The engine is asked who is connected instead of trusting the credentials, because it may
    // keep the name in another form than it was typed, and m_user is later compared with stored
    // names and grantors.
    const auto who
        = rows(m_transaction, QStringLiteral("select trim(current_user), trim(current_role), "
                                             "(select trim(mon$owner) from mon$database) from rdb$database"));
    m_user = who.front().at(0).toString();
    const QString& user = m_user;
    // Naming RDB$ADMIN at connection does not prove it was granted: the engine connects a user
    // without it all the same, and current_role then differs. SYSDBA and the database's owner pass
    // without the role.
    const bool administrator = who.front().at(1).toString() == kAdminRole || user == QLatin1String("SYSDBA")
                               || user == who.front().at(2).toString();
    if (administrator)
        return;
    m_transaction.rollback();
    // A user holding the role haldur but not RDB$ADMIN is told how to get it; anyone else is told
    // that the work is not theirs.
    if (rolesOf(user).contains(kHaldur))
        throw fb::Error(QStringLiteral("Kasutajal %1 ei ole andmebaasi administraatori rolli (RDB$ADMIN), ilma selleta "
                                       "ei saa kasutajaid hallata. SYSDBA annab selle, kui määrab talle uuesti rolli "
                                       "haldur.")
                            .arg(user));
    throw fb::Error(QStringLiteral("Teil ei ole õigust kasutajaid hallata: see on halduri töö."));
}

// RDB$ADMIN is returned beside the KELVO_ roles, so setRole and remove take it away together with
// them.
QStringList Session::rolesOf(const QString& name)
{
    QStringList out;
    for (const auto& r : rows(m_transaction,
                              QStringLiteral("select trim(rdb$relation_name) from rdb$user_privileges "
                                             "where rdb$user = ? and rdb$privilege = 'M' and rdb$user_type = 8 "
                                             "and (rdb$relation_name starting with 'KELVO_' "
                                             "or rdb$relation_name = 'RDB$ADMIN') order by 1"),
                              {name}))
        out << r.front().toString();
    return out;
}

// A grant is taken back as its grantor made it: another administrator's grant stays otherwise
// (the engine refuses), so it is named.
void Session::revokeRole(const QString& name, const QString& role)
{
    // One revoke is run for each grantor: a role given by two administrators needs two statements,
    // or the second grant would keep it in force.
    for (const auto& r : rows(m_transaction,
                              QStringLiteral("select distinct trim(rdb$grantor) from rdb$user_privileges "
                                             "where rdb$user = ? and rdb$relation_name = ? and rdb$privilege = 'M' "
                                             "and rdb$user_type = 8"),
                              {name, role})) {
        const QString grantor = r.front().toString();
        run(m_transaction, grantor == m_user || grantor.isEmpty()
                               ? QStringLiteral("revoke %1 from user %2").arg(role, quotedName(name))
                               : QStringLiteral("revoke %1 from user %2 granted by %3")
                                     .arg(role, quotedName(name), quotedName(grantor)));
    }
}

// Sees only users of the security database. A name that merely holds a role or institution rows
// answers false, which is why set and remove look at those as well.
bool Session::exists(const QString& name)
{
    return !rows(m_transaction, QStringLiteral("select 1 from sec$users where sec$user_name = ?"), {name}).empty();
}

QList<int> Session::unknownInstitutions(const QList<int>& ids)
{
    QList<int> out;
    for (const int id : ids)
        if (rows(m_transaction, QStringLiteral("select 1 from asutus where id = ?"), {id}).empty())
            out << id;
    return out;
}

std::vector<User> Session::list()
{
    std::vector<User> out;
    // The three sources overlap, and union drops the duplicates, so a user with a login, a role
    // and institutions is listed once. A name found only in the grants or in KASUTAJA_ASUTUS still
    // appears and can be removed.
    const auto names
        = rows(m_transaction, QStringLiteral("select trim(sec$user_name) from sec$users where sec$plugin = 'Srp' "
                                             "union select trim(rdb$user) from rdb$user_privileges "
                                             "where rdb$privilege = 'M' and rdb$user_type = 8 "
                                             "and rdb$relation_name starting with 'KELVO_' "
                                             "union select KASUTAJA from KASUTAJA_ASUTUS order by 1"));
    for (const auto& n : names) {
        User u;
        u.name = n.front().toString();
        if (u.name == QLatin1String("SYSDBA"))
            continue;
        const QStringList roles = rolesOf(u.name);
        // The first match stays, because later roles find u.role already filled.
        for (const Role& r : kRoles)
            if (u.role.isEmpty() && roles.contains(QLatin1String(r.name)))
                u.role = QLatin1String(r.name);
        for (const auto& r :
             rows(m_transaction, QStringLiteral("select ASUTUSID from KASUTAJA_ASUTUS where KASUTAJA = ? order by 1"),
                  {u.name}))
            u.institutions << r.front().toInt();
        out.push_back(u);
    }
    // Ends the transaction that the reads opened, so that it is not held until the next call.
    m_transaction.commit();
    return out;
}

// Brings the grants to exactly one program role, with RDB$ADMIN following haldur. From haldur to
// kokk, KELVO_HALDUR and RDB$ADMIN are revoked and KELVO_KOKK is granted; from kokk to haldur,
// KELVO_KOKK goes and the other two come. The role must already be a full name from roleName,
// since it is put into the statement unquoted.
void Session::setRole(const QString& name, const QString& role, bool securityUser)
{
    const QStringList granted = rolesOf(name);
    const bool administrator = role == kHaldur;
    // The list was read before the revokes but stays right for the two tests below: the wanted
    // role is not revoked, nor is RDB$ADMIN when the user is to be an administrator.
    for (const QString& old : granted)
        if (old != role && (old != kAdminRole || !administrator))
            revokeRole(name, old);
    if (!granted.contains(role))
        run(m_transaction, QStringLiteral("grant %1 to user %2").arg(role, quotedName(name)));
    // Users are the security database's: only its administrators make and change them, and only
    // in the role RDB$ADMIN of the database they are connected to.
    if (administrator && !granted.contains(kAdminRole))
        run(m_transaction, QStringLiteral("grant rdb$admin to user %1").arg(quotedName(name)));
    // Runs even when the role was already held, so setting haldur again also restores a missing
    // admin role in the security database.
    if (securityUser)
        run(m_transaction,
            QStringLiteral("alter user %1 %2 admin role using plugin Srp")
                .arg(quotedName(name), administrator ? QStringLiteral("grant") : QStringLiteral("revoke")));
}

void Session::setInstitutions(const QString& name, const QList<int>& ids)
{
    // Only what changes is written, so that the journal tells what was given and taken away.
    QList<int> held;
    for (const auto& r : rows(m_transaction, QStringLiteral("select ASUTUSID from KASUTAJA_ASUTUS where KASUTAJA = ?"),
                              {name}))
        held << r[0].toInt();
    // With 1 and 2 held and 2 and 3 wanted, 1 is deleted, 3 is inserted and 2 is not touched. An
    // empty list deletes everything, which remove relies on.
    for (const int id : held)
        if (!ids.contains(id))
            run(m_transaction, QStringLiteral("delete from KASUTAJA_ASUTUS where KASUTAJA = ? and ASUTUSID = ?"),
                {name, id});
    for (const int id : ids)
        if (!held.contains(id)) {
            run(m_transaction, QStringLiteral("insert into KASUTAJA_ASUTUS (KASUTAJA, ASUTUSID) values (?, ?)"),
                {name, id});
            // Noted as held at once, so an id given twice is inserted only once.
            held << id;
        }
}

void Session::add(const QString& name, const QString& password, const QString& role, const QList<int>& institutions)
{
    unit(m_transaction, [&] {
        if (exists(name))
            throw fb::Error(QStringLiteral("Kasutaja %1 on juba olemas.").arg(name));
        // Must come before setRole, whose alter user statement names this user. If roleName then
        // refuses the role, the unit rolls the creation back too.
        run(m_transaction, QStringLiteral("create user %1 password %2 using plugin Srp")
                               .arg(quotedName(name), passwordLiteral(checkedPassword(password))));
        // The new user is not in sec$users before the commit.
        setRole(name, roleName(role), true);
        setInstitutions(name, institutions);
    });
}

void Session::set(const QString& name, const std::optional<QString>& role,
                  const std::optional<QList<int>>& institutions)
{
    unit(m_transaction, [&] {
        // The embedded engine takes any name without a user of its security database: a name with
        // a role granted is a user there.
        const bool securityUser = exists(name);
        if (!securityUser && rolesOf(name).isEmpty())
            throw fb::Error(QStringLiteral("Kasutajat %1 ei ole.").arg(name));
        // Only a change of role is barred for one's own name; one's own institutions can still be
        // set.
        if (role && name == m_user)
            throw fb::Error(QStringLiteral("Oma rolli ei saa ise muuta."));
        if (role)
            setRole(name, roleName(*role), securityUser);
        // An empty list that is given takes every institution away, unlike an optional without a
        // value.
        if (institutions)
            setInstitutions(name, *institutions);
    });
}

void Session::setPassword(const QString& name, const QString& password)
{
    unit(m_transaction, [&] {
        // A password belongs to a user of the security database, so a name known only by its role
        // is refused here although set accepts it.
        if (!exists(name))
            throw fb::Error(QStringLiteral("Kasutajat %1 ei ole.").arg(name));
        run(m_transaction, QStringLiteral("alter user %1 password %2 using plugin Srp")
                               .arg(quotedName(name), passwordLiteral(checkedPassword(password))));
    });
}

void Session::remove(const QString& name)
{
    unit(m_transaction, [&] {
        if (name == m_user)
            throw fb::Error(QStringLiteral("Iseennast ei saa eemaldada."));
        const bool present = exists(name);
        const QStringList roles = rolesOf(name);
        // Any trace is enough to go on: a login, a role or an institution row. This lets leftovers
        // be cleared for a name whose login is already gone.
        if (!present && roles.isEmpty()
            && rows(m_transaction, QStringLiteral("select 1 from KASUTAJA_ASUTUS where KASUTAJA = ?"), {name}).empty())
            throw fb::Error(QStringLiteral("Kasutajat %1 ei ole.").arg(name));
        // Dropping the user in the security database would leave this database's grants and
        // institution rows behind, and a new user of the same name would inherit them. They are
        // therefore taken away separately.
        for (const QString& role : roles)
            revokeRole(name, role);
        setInstitutions(name, {});
        if (present)
            run(m_transaction, QStringLiteral("drop user %1 using plugin Srp").arg(quotedName(name)));
    });
}

} // namespace users
