/*
 * Takes the seats' locks as rows of LUKK and puts errors into words for the user. A job calls
 * acquire inside its running transaction; each name is tried at once and, while another seat holds
 * it, tried again after a short pause. The wait notice is one function shared by the whole
 * process, set beforehand by whoever shows it.
 */
#include "data/WorkLock.h"

#include "data/MonthClosing.h"
#include "data/SchemaSteps.h"
#include "data/database.h"
#include "platform/dataset/Session.h"
#include "platform/messages/Messages.h"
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

// Held inside a function so that it is built at first use; until setWaitNotice is called it is
// empty, which acquire tests before calling it.
std::function<void(const QString&)>& waitNotice()
{
    static std::function<void(const QString&)> n;
    return n;
}

// One attempt; a seat holding the row (or inserting it at the same moment) makes it fail at
// once, as the transaction does not wait.
void tryLock(fb::Transaction& transaction, const QString& name)
{
    // Updates the row of this name or inserts it, so a new lock name needs no preparing.
    fb::Statement st(transaction, QStringLiteral("update or insert into LUKK (NIMI, AEG) "
                                                 "values (?, current_timestamp) matching (NIMI)"));
    st.setParam(0, name);
    st.execute(transaction);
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

void acquire(TDModul& modul, const QStringList& names)
{
    fb::Transaction& transaction = modul.Trans.current();
    // One clock and one notice serve all names together: with a LockTimeout of 10, 7 seconds spent
    // on the first name leave 3 for the next. With 0, the first conflict is thrown at once.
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
                if (e.sqlState() == QLatin1String("42S02")) {
                    // A database whose schema steps have not run yet (made before the lock table,
                    // opened without the start-up check): they run now, and the lock is tried again.
                    fb::Attachment attachment = transaction.attachment();
                    schema::runSteps(attachment);
                    continue;
                }
                // The widening to qint64 keeps the product from overflowing an int. Errors other
                // than a conflict are not waited out.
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
    // A conflict is tested first and keeps its error code in the text; the cast gives null for
    // errors that did not come from the database.
    if (db && db->isConflict())
        return kConflict + QStringLiteral(" (Andmebaasi veakood %1.)").arg(db->errorCode());
    if (QString closed = monthclose::explain(error); !closed.isEmpty())
        return closed;
    return db ? db->plainText() : error.message();
}

QString failureText(const QString& failure, const fb::Error& error, const QString& consequence)
{
    if (dynamic_cast<const fb::Interrupted*>(&error))
        return error.message();
    return QStringLiteral("%1: %2 %3").arg(failure, standardErrorText(errorText(error)), consequence);
}

} // namespace worklock
