#pragma once

#include "platform/fb/Attachment.h"

namespace Firebird {
class ITransaction;
}

namespace fb {

struct TransactionOptions {
    bool readOnly = false;
    // Wait this long for a row another connection holds; 0 reports the conflict at once.
    int lockTimeoutSeconds = 0;
};

// A running transaction (read committed) on one attachment. Constructing it starts it; the
// destructor rolls back whatever was not committed. After commit() or rollback() it is inactive
// until start() begins a new one; the retaining forms keep it running and its cursors open.
class Transaction {
public:
    explicit Transaction(const Attachment& attachment, const TransactionOptions& options = {});
    ~Transaction();
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&& other) noexcept;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool isActive() const { return m_tra != nullptr; }
    void start();
    void commit();
    void rollback();
    void commitRetaining();
    void rollbackRetaining();

    const Attachment& attachment() const { return m_attachment; }
    // Starts the transaction first when it is inactive.
    Firebird::ITransaction* handle();

private:
    void rollbackQuietly() noexcept;

    Attachment m_attachment;
    TransactionOptions m_options;
    Firebird::ITransaction* m_tra = nullptr;
};

} // namespace fb
