#include "data/WorkLock.h"

#include "data/database.h"
#include "platform/dataset/Session.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QElapsedTimer>

#include <chrono>
#include <thread>

namespace worklock {

namespace {

const QString kConflict = QStringLiteral("Teine töökoht töötab praegu sama kuu andmetega. Proovige hiljem uuesti.");
const QString kWaiting = QStringLiteral("Ootan: teine töökoht töötab praegu sama kuu andmetega.");

std::function<void(const QString&)>& waitNotice()
{
    static std::function<void(const QString&)> n;
    return n;
}

bool tableExists(fb::Attachment& attachment)
{
    fb::Transaction t(attachment, {.readOnly = true});
    fb::Statement st(t, QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'LUKK'"));
    fb::Cursor c = st.open(t);
    return c.next() && c.takeRow().front().toInt() > 0;
}

// One attempt; a seat holding the row (or inserting it at the same moment) makes it fail at
// once, as the transaction does not wait.
void tryLock(fb::Transaction& transaction, const QString& name)
{
    fb::Statement st(transaction, QStringLiteral("update or insert into LUKK (NIMI, AEG) "
                                                 "values (?, current_timestamp) matching (NIMI)"));
    st.setParam(0, name);
    st.execute(transaction);
}

bool isMissingTable(const fb::DatabaseError& e)
{
    // SQLSTATE 42S02: table unknown.
    return e.sqlState() == QLatin1String("42S02");
}

} // namespace

QString institution(int institutionId)
{
    return QStringLiteral("ASUTUS %1").arg(institutionId);
}

QString stockProcedure()
{
    return QStringLiteral("CRT_M_RAPORT");
}

void ensureTable(fb::Attachment& attachment)
{
    if (tableExists(attachment))
        return;
    try {
        fb::Transaction t(attachment);
        attachment.executeImmediate(t, QStringLiteral("create table LUKK (NIMI varchar(40) not null, AEG timestamp, "
                                                      "constraint PK_LUKK primary key (NIMI))"));
        t.commit();
    } catch (const fb::DatabaseError&) {
        if (!tableExists(attachment))
            throw;
    }
}

void acquire(TDModul& modul, const QStringList& names)
{
    fb::Transaction& transaction = modul.Trans.current();
    QElapsedTimer waited;
    waited.start();
    bool told = false;
    for (const QString& name : names) {
        for (;;) {
            Session::checkInterrupt();
            try {
                tryLock(transaction, name);
                break;
            } catch (const fb::DatabaseError& e) {
                if (isMissingTable(e)) {
                    // A database the start-up step has not seen yet (kelvo-admin, an older seat).
                    fb::Attachment attachment = transaction.attachment();
                    ensureTable(attachment);
                    continue;
                }
                if (!e.isConflict() || waited.elapsed() >= qint64(modul.LockTimeout) * 1000)
                    throw;
            }
            if (!told && waitNotice())
                waitNotice()(kWaiting);
            told = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

void setWaitNotice(std::function<void(const QString&)> notice)
{
    waitNotice() = std::move(notice);
}

QString errorText(const fb::Error& error)
{
    const auto* db = dynamic_cast<const fb::DatabaseError*>(&error);
    if (db && db->isConflict())
        return kConflict + QStringLiteral("\n\n") + error.message();
    return error.message();
}

} // namespace worklock
