#pragma once

#include <QString>

#include <memory>

namespace fb {

namespace detail {
struct AttachmentCore;
}
class Transaction;

// Who connects. Settings of the installation: the standard Firebird variables
// ISC_USER (SYSDBA when unset, so an embedded database always has the same owner) and
// ISC_PASSWORD. The password is never logged or shown.
struct Credentials {
    QString user;
    QString password;
    // The SQL role the connection acts in; Firebird 3 activates only the one named here.
    QString role = {};
    static Credentials fromEnvironment();
};

struct CreateOptions {
    int pageSize = 8192;
    bool forcedWrites = true; // tests may turn them off for speed
};

// A live connection to one database. A bare path opens the file through the embedded engine;
// "host:path" reaches a server. Copies share the one connection, which is closed when the last
// copy, transaction and statement using it are gone, or by detach().
class Attachment {
public:
    Attachment() = default;

    static Attachment attach(const QString& database, const Credentials& credentials = Credentials::fromEnvironment());
    // A new database in SQL dialect 3 with WIN1252 as its default character set.
    static Attachment create(const QString& database, const CreateOptions& options = {},
                             const Credentials& credentials = Credentials::fromEnvironment());

    bool isConnected() const;
    const QString& database() const;
    void detach();
    void dropDatabase();

    // Runs one statement without parameters or result (DDL, or DML from a script).
    void executeImmediate(Transaction& transaction, const QString& sql);

    std::shared_ptr<detail::AttachmentCore> core() const { return d; }

private:
    std::shared_ptr<detail::AttachmentCore> d;
};

} // namespace fb
