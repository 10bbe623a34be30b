#include "platform/fb/Client.h"

#include "platform/fb/Win1252.h"

#include <ibase.h>

#include <QByteArray>

#include <vector>

namespace fb::detail {

Firebird::IMaster* master()
{
    static Firebird::IMaster* m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IUtil* util()
{
    static Firebird::IUtil* u = master()->getUtilInterface();
    return u;
}

void raise(const Firebird::IStatus* status)
{
    // formatStatus writes every line of the vector; grow the buffer until it fits.
    QByteArray buf(1024, '\0');
    for (;;) {
        const unsigned len = util()->formatStatus(buf.data(), unsigned(buf.size()),
                                                  const_cast<Firebird::IStatus*>(status));
        if (len < unsigned(buf.size()) - 1 || buf.size() >= 64 * 1024) {
            buf.truncate(std::min<qsizetype>(len, buf.size()));
            break;
        }
        buf.resize(buf.size() * 4);
    }
    // The server's messages arrive in the connection's character set.
    const QString message = win1252::decode(buf).trimmed();

    const ISC_STATUS* vector = status->getErrors();
    std::vector<long> codes;
    for (const ISC_STATUS* p = vector; *p != isc_arg_end;) {
        const ISC_STATUS arg = *p++;
        if (arg == isc_arg_end)
            break;
        if (arg == isc_arg_gds)
            codes.push_back(long(*p));
        p += (arg == isc_arg_cstring) ? 2 : 1;
    }
    char state[6] = {};
    fb_sqlstate(state, vector);
    const int sqlCode = int(isc_sqlcode(vector));
    throw DatabaseError(message, sqlCode, QString::fromLatin1(state, 5), std::move(codes));
}

} // namespace fb::detail

namespace fb {

bool DatabaseError::isConflict() const
{
    for (long code : {isc_lock_conflict, isc_deadlock, isc_update_conflict, isc_lock_timeout,
                      isc_unique_key_violation, isc_no_dup})
        if (hasCode(code))
            return true;
    return false;
}

} // namespace fb

namespace fb::detail {

AttachmentCore::~AttachmentCore()
{
    if (!att)
        return;
    try {
        call([&](ThrowStatusWrapper* s) { att->detach(s); });
        att = nullptr;
    } catch (const Error&) {
        att->release();
    }
}

} // namespace fb::detail
