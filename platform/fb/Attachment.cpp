/*
 * Opens, creates, closes and drops databases through the Firebird provider and runs single
 * statements on them. connectionParameters builds the parameter block for both attach and create,
 * which store the resulting handle in a core that copies of the Attachment share. The methods that
 * use the connection reach it through one check that throws when there is none. Since the core is
 * shared, detaching through one copy disconnects the others too.
 */
#include "platform/fb/Attachment.h"

#include "platform/fb/Client.h"
#include "platform/fb/EngineLocks.h"
#include "platform/fb/Transaction.h"
#include "platform/fb/Win1252.h"

#include <ibase.h>

#include <QProcessEnvironment>

namespace fb {

using namespace detail;

Credentials Credentials::fromEnvironment()
{
    const auto env = QProcessEnvironment::systemEnvironment();
    Credentials c;
    c.user = env.value(QStringLiteral("ISC_USER"));
    // Unset and empty are treated alike.
    if (c.user.isEmpty())
        c.user = QStringLiteral("SYSDBA");
    c.password = env.value(QStringLiteral("ISC_PASSWORD"));
    return c;
}

namespace {

Firebird::IProvider* provider()
{
    static Firebird::IProvider* p = master()->getDispatcher();
    return p;
}

QByteArray connectionParameters(const Credentials& credentials, const CreateOptions* create)
{
    return call([&](ThrowStatusWrapper* s) {
        Ref<Firebird::IXpbBuilder> dpb(util()->getXpbBuilder(s, Firebird::IXpbBuilder::DPB, nullptr, 0));
        // The file name, user and password travel as UTF-8 whatever the data's character set, so
        // that Estonian letters in them reach the engine (and the password's hash) unchanged.
        dpb->insertTag(s, isc_dpb_utf8_filename);
        dpb->insertString(s, isc_dpb_user_name, credentials.user.toUtf8().constData());
        // An empty password or role is left out of the block altogether rather than sent as an
        // empty value.
        if (!credentials.password.isEmpty())
            dpb->insertString(s, isc_dpb_password, credentials.password.toUtf8().constData());
        if (!credentials.role.isEmpty())
            dpb->insertString(s, isc_dpb_sql_role_name, credentials.role.toUtf8().constData());
        // Must match the encoding of statement text in executeImmediate and the decoding of
        // messages in raise, which both use win1252.
        dpb->insertString(s, isc_dpb_lc_ctype, "WIN1252");
        dpb->insertInt(s, isc_dpb_sql_dialect, int(kDialect));
        // A row's RDB$DB_KEY stays valid for the whole connection, not just one transaction:
        // rows without key columns are edited through it across auto-commits.
        dpb->insertInt(s, isc_dpb_dbkey_scope, 1);
        if (create) {
            dpb->insertInt(s, isc_dpb_set_db_sql_dialect, int(kDialect));
            dpb->insertString(s, isc_dpb_set_db_charset, "WIN1252");
            dpb->insertInt(s, isc_dpb_page_size, create->pageSize);
            dpb->insertInt(s, isc_dpb_force_write, create->forcedWrites ? 1 : 0);
        }
        // The buffer belongs to the builder, so its bytes are copied out before the builder goes.
        return QByteArray(reinterpret_cast<const char*>(dpb->getBuffer(s)), int(dpb->getBufferLength(s)));
    });
}

// UTF-8, as announced in the parameters.
QByteArray fileName(const QString& database)
{
    return database.toUtf8();
}

} // namespace

Attachment Attachment::attach(const QString& database, const Credentials& credentials)
{
    const QByteArray dpb = connectionParameters(credentials, nullptr);
    const QByteArray name = fileName(database);
    setEngineLockContext(database);
    Attachment a;
    a.d = std::make_shared<AttachmentCore>();
    a.d->database = database;
    // The handle is stored once the call has succeeded; on an error the exception leaves and no
    // Attachment is returned.
    a.d->att = call([&](ThrowStatusWrapper* s) {
        return provider()->attachDatabase(s, name.constData(), unsigned(dpb.size()),
                                          reinterpret_cast<const unsigned char*>(dpb.constData()));
    });
    return a;
}

Attachment Attachment::create(const QString& database, const CreateOptions& options, const Credentials& credentials)
{
    const QByteArray dpb = connectionParameters(credentials, &options);
    const QByteArray name = fileName(database);
    setEngineLockContext(database);
    Attachment a;
    a.d = std::make_shared<AttachmentCore>();
    a.d->database = database;
    a.d->att = call([&](ThrowStatusWrapper* s) {
        return provider()->createDatabase(s, name.constData(), unsigned(dpb.size()),
                                          reinterpret_cast<const unsigned char*>(dpb.constData()));
    });
    return a;
}

bool Attachment::isConnected() const
{
    // False for a default-constructed object, which has no core, and after detach or dropDatabase,
    // which leave a core without a handle.
    return d && d->att;
}

const QString& Attachment::database() const
{
    // A reference is returned, so the empty name needs static storage. After detach the core still
    // gives the old name.
    static const QString none;
    return d ? d->database : none;
}

static Firebird::IAttachment* handle(const std::shared_ptr<AttachmentCore>& d)
{
    if (!d || !d->att)
        throw UsageError(QStringLiteral("Andmebaasiühendus puudub."));
    return d->att;
}

void Attachment::detach()
{
    Firebird::IAttachment* att = handle(d);
    call([&](ThrowStatusWrapper* s) { att->detach(s); });
    // Reached only when the engine call did not throw. The null keeps the core's destructor from
    // detaching again and makes a second detach throw UsageError.
    d->att = nullptr;
}

void Attachment::dropDatabase()
{
    Firebird::IAttachment* att = handle(d);
    call([&](ThrowStatusWrapper* s) { att->dropDatabase(s); });
    d->att = nullptr;
}

void Attachment::executeImmediate(Transaction& transaction, const QString& sql)
{
    Firebird::IAttachment* att = handle(d);
    const QByteArray text = win1252::encode(sql);
    Firebird::ITransaction* tra = transaction.handle();
    call([&](ThrowStatusWrapper* s) {
        // The text goes with its length. The four nulls say that there are no input parameters and
        // no output row.
        att->execute(s, tra, unsigned(text.size()), text.constData(), kDialect, nullptr, nullptr, nullptr, nullptr);
    });
}

} // namespace fb
