/*
 * Owns one Firebird transaction handle from its start to its end. start() builds the parameter
 * block from the options and stores the handle in m_tra, which is null while no transaction runs.
 * commit() and rollback() end the transaction and clear m_tra, while handle() and the retaining
 * forms start a new one on demand. Destruction and move assignment roll back through
 * rollbackQuietly().
 */
#include "platform/fb/Transaction.h"

#include "platform/fb/Client.h"

#include <ibase.h>

#include <utility>

namespace fb {

using namespace detail;

Transaction::Transaction(const Attachment& attachment, const TransactionOptions& options)
    : m_attachment(attachment)
    , m_options(options)
{
    start();
}

Transaction::~Transaction()
{
    rollbackQuietly();
}

// The source gives up its handle, so its destructor finds null and rolls nothing back.
Transaction::Transaction(Transaction&& other) noexcept
    : m_attachment(std::move(other.m_attachment))
    , m_options(other.m_options)
    , m_tra(std::exchange(other.m_tra, nullptr))
{
}

Transaction& Transaction::operator=(Transaction&& other) noexcept
{
    if (this != &other) {
        // The running transaction belongs to the old attachment, so it ends before m_attachment is
        // replaced.
        rollbackQuietly();
        m_attachment = std::move(other.m_attachment);
        m_options = other.m_options;
        m_tra = std::exchange(other.m_tra, nullptr);
    }
    return *this;
}

void Transaction::start()
{
    if (m_tra)
        throw UsageError(QStringLiteral("Transaktsioon on juba alustatud."));
    if (!m_attachment.isConnected())
        throw UsageError(QStringLiteral("Andmebaasiühendus puudub."));
    std::basic_string<unsigned char> tpb = {isc_tpb_version3,
                                            static_cast<unsigned char>(m_options.readOnly ? isc_tpb_read : isc_tpb_write),
                                            isc_tpb_read_committed, isc_tpb_rec_version};
    if (m_options.lockTimeoutSeconds > 0) {
        tpb += isc_tpb_wait;
        // The timeout goes as a length byte of 4 and then four bytes, lowest first: 300 seconds
        // become 0x2C, 0x01, 0, 0.
        tpb += isc_tpb_lock_timeout;
        tpb += static_cast<unsigned char>(4);
        for (int i = 0; i < 4; ++i)
            tpb += static_cast<unsigned char>((m_options.lockTimeoutSeconds >> (8 * i)) & 0xFF);
    } else {
        tpb += isc_tpb_nowait;
    }
    Firebird::IAttachment* att = m_attachment.core()->att;
    m_tra = call([&](ThrowStatusWrapper* s) { return att->startTransaction(s, unsigned(tpb.size()), tpb.data()); });
}

Firebird::ITransaction* Transaction::handle()
{
    if (!m_tra)
        start();
    return m_tra;
}

void Transaction::commit()
{
    if (!m_tra)
        return;
    // When call() throws, m_tra stays set, so the destructor still tries to roll the work back.
    call([&](ThrowStatusWrapper* s) { m_tra->commit(s); });
    m_tra = nullptr;
}

void Transaction::rollback()
{
    if (!m_tra)
        return;
    call([&](ThrowStatusWrapper* s) { m_tra->rollback(s); });
    m_tra = nullptr;
}

void Transaction::commitRetaining()
{
    Firebird::ITransaction* tra = handle();
    call([&](ThrowStatusWrapper* s) { tra->commitRetaining(s); });
}

void Transaction::rollbackRetaining()
{
    Firebird::ITransaction* tra = handle();
    call([&](ThrowStatusWrapper* s) { tra->rollbackRetaining(s); });
}

void Transaction::rollbackQuietly() noexcept
{
    if (!m_tra)
        return;
    try {
        rollback();
    } catch (const Error&) {
        // The connection may be gone already; nothing is left to undo then.
        m_tra->release();
        m_tra = nullptr;
    }
}

} // namespace fb
