#include "platform/fb/Service.h"

#include "platform/fb/Client.h"
#include "platform/fb/Win1252.h"

#include <ibase.h>

#include <QByteArray>

namespace fb {

using namespace detail;

namespace {

using Builder = Ref<Firebird::IXpbBuilder>;

QByteArray bufferOf(ThrowStatusWrapper* s, Firebird::IXpbBuilder& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.getBuffer(s)), int(b.getBufferLength(s)));
}

// Starts the job built by fill and reads the service's output until it has finished: a failure
// of the job comes back as the error of the query that would have read its next line.
template <class Fill>
void runService(const QString& serviceManager, const Credentials& credentials, Fill fill)
{
    call([&](ThrowStatusWrapper* s) {
        Builder attach(util()->getXpbBuilder(s, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0));
        attach->insertString(s, isc_spb_user_name, win1252::encode(credentials.user).constData());
        if (!credentials.password.isEmpty())
            attach->insertString(s, isc_spb_password, win1252::encode(credentials.password).constData());
        const QByteArray spb = bufferOf(s, *attach);
        Ref<Firebird::IService> service(master()->getDispatcher()->attachServiceManager(
            s, win1252::encode(serviceManager).constData(), unsigned(spb.size()),
            reinterpret_cast<const unsigned char*>(spb.constData())));

        Builder start(util()->getXpbBuilder(s, Firebird::IXpbBuilder::SPB_START, nullptr, 0));
        fill(s, *start);
        const QByteArray job = bufferOf(s, *start);
        service->start(s, unsigned(job.size()), reinterpret_cast<const unsigned char*>(job.constData()));

        const unsigned char items[] = {isc_info_svc_line};
        unsigned char buffer[1024];
        for (bool more = true; more;) {
            service->query(s, 0, nullptr, sizeof items, items, sizeof buffer, buffer);
            more = false;
            for (const unsigned char* p = buffer; p < buffer + sizeof buffer && *p != isc_info_end;) {
                const unsigned char tag = *p++;
                if (tag == isc_info_svc_line) {
                    const unsigned length = unsigned(p[0]) | unsigned(p[1]) << 8;
                    p += 2 + length;
                    more = more || length > 0;
                } else if (tag == isc_info_truncated || tag == isc_info_data_not_ready) {
                    more = true;
                } else {
                    break;
                }
            }
        }
        service->detach(s);
        service.release();
    });
}

} // namespace

void backupDatabase(const QString& serviceManager, const QString& database, const QString& backupFile,
                    const Credentials& credentials)
{
    runService(serviceManager, credentials, [&](ThrowStatusWrapper* s, Firebird::IXpbBuilder& b) {
        b.insertTag(s, isc_action_svc_backup);
        b.insertString(s, isc_spb_dbname, win1252::encode(database).constData());
        b.insertString(s, isc_spb_bkp_file, win1252::encode(backupFile).constData());
    });
}

void restoreDatabase(const QString& serviceManager, const QString& backupFile, const QString& database, bool replace,
                     const Credentials& credentials)
{
    runService(serviceManager, credentials, [&](ThrowStatusWrapper* s, Firebird::IXpbBuilder& b) {
        b.insertTag(s, isc_action_svc_restore);
        b.insertString(s, isc_spb_bkp_file, win1252::encode(backupFile).constData());
        b.insertString(s, isc_spb_dbname, win1252::encode(database).constData());
        b.insertInt(s, isc_spb_options, replace ? isc_spb_res_replace : isc_spb_res_create);
    });
}

} // namespace fb
