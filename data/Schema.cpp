#include "data/Schema.h"

#include "platform/dataset/SqlScript.h"
#include "platform/files/PendingFile.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace schema {

QString baseScript()
{
    QFile f(QStringLiteral(":/sql/base_schema.sql"));
    if (!f.open(QIODevice::ReadOnly))
        throw fb::UsageError(QStringLiteral("Andmebaasi skeemi skript puudub programmist."));
    return QString::fromUtf8(f.readAll());
}

static bool isLocalPath(const QString& database)
{
    // "host:path" names a server; a drive letter or a plain path is a file here.
    const qsizetype colon = database.indexOf(u':');
    return colon < 0 || (colon == 1 && database.size() > 2 && (database[2] == u'/' || database[2] == u'\\'));
}

fb::Attachment createDatabase(const QString& database, const fb::CreateOptions& options)
{
    if (isLocalPath(database)) {
        const QFileInfo file(database);
        if (file.exists())
            throw fb::UsageError(QStringLiteral("Fail %1 on juba olemas; olemasolevat andmebaasi üle ei kirjutata.")
                                     .arg(database));
        QDir().mkpath(file.absolutePath());
    }
    const QString script = baseScript();
    fb::Attachment attachment = fb::Attachment::create(database, options);
    try {
        // The embedded engine made the file with the umask's rights; it holds children's data.
        // A server's file (another owner) keeps what its server gave it.
        if (isLocalPath(database) && !PendingFile::keepToOwner(database))
            throw fb::Error(QStringLiteral("Andmebaasi %1 õigusi ei saa seada ainult omanikule.").arg(database));
        fb::Transaction transaction(attachment);
        runScript(transaction, script);
    } catch (...) {
        try {
            attachment.dropDatabase();
        } catch (const fb::Error&) {
            // The original failure is the one worth reporting.
        }
        throw;
    }
    return attachment;
}

} // namespace schema
