#include "platform/fb/Service.h"

#include "platform/fb/Client.h"
#include "platform/fb/Win1252.h"

#include <ibase.h>

#include <QByteArray>

#include <exception>
#include <vector>

namespace fb {

using namespace detail;

namespace {

using Builder = Ref<Firebird::IXpbBuilder>;

QByteArray bufferOf(ThrowStatusWrapper* s, Firebird::IXpbBuilder& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.getBuffer(s)), int(b.getBufferLength(s)));
}

unsigned length16(const unsigned char* p)
{
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

// What one answer of the service said.
struct Answer {
    bool more = false; // the job has not ended yet
    unsigned stdinRequested = 0; // bytes of the backup the restore asks for
};

// Reads one answer: backup data (isc_info_svc_to_eof) goes to sink.
Answer readAnswer(const unsigned char* p, const unsigned char* end, const BackupSink* sink)
{
    Answer a;
    while (p < end && *p != isc_info_end) {
        const unsigned char tag = *p++;
        switch (tag) {
        case isc_info_svc_to_eof:
        case isc_info_svc_line: {
            const unsigned length = length16(p);
            p += 2;
            if (tag == isc_info_svc_to_eof && sink && length > 0)
                (*sink)(reinterpret_cast<const char*>(p), length);
            p += length;
            a.more = a.more || length > 0;
            break;
        }
        case isc_info_svc_stdin:
            a.stdinRequested = unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16 | unsigned(p[3]) << 24;
            p += 4;
            a.more = a.more || a.stdinRequested > 0;
            break;
        case isc_info_truncated:
        case isc_info_data_not_ready:
        case isc_info_svc_timeout:
            a.more = true;
            break;
        default:
            return a; // nothing else was asked for
        }
    }
    return a;
}

// Starts the job built by fill and serves it until it has finished: its output goes to sink, and
// what it asks of its standard input comes from source. A failure of the job comes back as the
// error of the next query; a failure of sink or source lets the job run to its end (the source
// says the input has ended) and is the error reported.
template <class Fill>
void runService(const QString& serviceManager, const Credentials& credentials, Fill fill, const BackupSink* sink,
                const BackupSource* source)
{
    Ref<Firebird::IService> service;
    try {
        call([&](ThrowStatusWrapper* s) {
            Builder attach(util()->getXpbBuilder(s, Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0));
            // Every string to the service (names, user, password) is UTF-8, as for connections.
            attach->insertTag(s, isc_spb_utf8_filename);
            attach->insertString(s, isc_spb_user_name, credentials.user.toUtf8().constData());
            if (!credentials.password.isEmpty())
                attach->insertString(s, isc_spb_password, credentials.password.toUtf8().constData());
            const QByteArray spb = bufferOf(s, *attach);
            service.reset(master()->getDispatcher()->attachServiceManager(
                s, win1252::encode(serviceManager).constData(), unsigned(spb.size()),
                reinterpret_cast<const unsigned char*>(spb.constData())));

            Builder start(util()->getXpbBuilder(s, Firebird::IXpbBuilder::SPB_START, nullptr, 0));
            fill(s, *start);
            const QByteArray job = bufferOf(s, *start);
            service->start(s, unsigned(job.size()), reinterpret_cast<const unsigned char*>(job.constData()));
        });

        std::vector<unsigned char> items;
        if (sink)
            items.push_back(isc_info_svc_to_eof);
        else
            items.push_back(isc_info_svc_line);
        if (source)
            items.push_back(isc_info_svc_stdin);
        std::vector<unsigned char> answer(32000); // the length travels in 16 bits
        std::vector<unsigned char> send;
        std::exception_ptr ownFailure;
        // A failing sink does not end the job at once: leaving a job of the embedded engine that
        // is still writing can bring the process down. The rest of its output is read and dropped.
        const BackupSink guarded = [&](const char* data, qint64 size) {
            if (ownFailure)
                return;
            try {
                (*sink)(data, size);
            } catch (...) {
                ownFailure = std::current_exception();
            }
        };
        // A service waiting for its input answers a query for output only when this runs out.
        const unsigned char poll[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0};
        for (Answer a{true, 0}; a.more;) {
            send.assign(poll, poll + sizeof poll);
            if (a.stdinRequested > 0) {
                const qint64 room = std::min<qint64>(a.stdinRequested, 60000);
                send.resize(sizeof poll + 3 + size_t(room));
                qint64 n = 0;
                if (!ownFailure) {
                    try {
                        n = (*source)(reinterpret_cast<char*>(send.data() + sizeof poll + 3), room);
                    } catch (...) {
                        // The service is told the backup has ended and fails by itself; it has
                        // let go of the database's file when its end is reported.
                        ownFailure = std::current_exception();
                    }
                }
                send[sizeof poll] = isc_info_svc_line; // the piece for its standard input
                send[sizeof poll + 1] = static_cast<unsigned char>(n & 0xFF);
                send[sizeof poll + 2] = static_cast<unsigned char>(n >> 8);
                send.resize(sizeof poll + 3 + size_t(n));
            }
            send.push_back(isc_info_end);
            try {
                call([&](ThrowStatusWrapper* s) {
                    service->query(s, source ? unsigned(send.size()) : 0, source ? send.data() : nullptr,
                                   unsigned(items.size()), items.data(), unsigned(answer.size()), answer.data());
                });
            } catch (...) {
                if (ownFailure)
                    std::rethrow_exception(ownFailure);
                throw;
            }
            a = readAnswer(answer.data(), answer.data() + answer.size(), sink ? &guarded : nullptr);
        }
        call([&](ThrowStatusWrapper* s) { service->detach(s); });
        service.release();
        if (ownFailure)
            std::rethrow_exception(ownFailure);
    } catch (...) {
        if (service) {
            // Leaving ends the job; its own error, if any, is not the one to report.
            try {
                call([&](ThrowStatusWrapper* s) { service->detach(s); });
                service.release();
            } catch (...) {
            }
        }
        throw;
    }
}

} // namespace

void backupDatabase(const QString& serviceManager, const QString& database, const BackupSink& sink,
                    const Credentials& credentials)
{
    runService(
        serviceManager, credentials,
        [&](ThrowStatusWrapper* s, Firebird::IXpbBuilder& b) {
            b.insertTag(s, isc_action_svc_backup);
            b.insertString(s, isc_spb_dbname, database.toUtf8().constData());
            b.insertString(s, isc_spb_bkp_file, "stdout");
        },
        &sink, nullptr);
}

void restoreDatabase(const QString& serviceManager, const BackupSource& source, const QString& database, bool replace,
                     const Credentials& credentials)
{
    runService(
        serviceManager, credentials,
        [&](ThrowStatusWrapper* s, Firebird::IXpbBuilder& b) {
            b.insertTag(s, isc_action_svc_restore);
            b.insertString(s, isc_spb_bkp_file, "stdin");
            b.insertString(s, isc_spb_dbname, database.toUtf8().constData());
            b.insertInt(s, isc_spb_options, replace ? isc_spb_res_replace : isc_spb_res_create);
        },
        nullptr, &source);
}

} // namespace fb
