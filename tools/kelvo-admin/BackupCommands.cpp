// kelvo-admin backup / restore: Firebird's own backup service on the database of ./kelvo.ini,
// run by the embedded engine in this process or by the server that kelvo.ini names. The backup
// file is this machine's either way: the service streams it here and back.

#include "tools/kelvo-admin/Admin.h"

#include "data/ClosingsCheck.h"
#include "data/DatabaseConfig.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Service.h"
#include "platform/files/PendingFile.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <utility>

namespace {

bool isLocal(const DatabaseConfig& config)
{
    return config.protocol < 1 || config.protocol > 3;
}

// For the tests of interrupted jobs: KELVO_TEST_FAULT="STAGE:error" fails the job at that stage,
// "STAGE:kill" kills the process there as a power cut or kill -9 would.
void faultPoint(const char* stage)
{
    const QByteArray wanted = qgetenv("KELVO_TEST_FAULT");
    if (wanted.isEmpty() || !wanted.startsWith(QByteArray(stage) + ':'))
        return;
    if (wanted.endsWith(":kill"))
        ::raise(SIGKILL);
    throw fb::Error(QStringLiteral("Töö katkestati (%1).").arg(QString::fromLatin1(stage)));
}

// Says which closed months the restored database lacks, before the one in place is replaced. A
// database in place that cannot be read (a reason to restore) is said so, not a reason to stop.
void tellLackingClosings(const DatabaseConfig& config, const QString& backup, const QString& database,
                         const QString& restored)
{
    QStringList lacking;
    try {
        fb::Attachment current = fb::Attachment::attach(config.nameOn(database));
        fb::Attachment other = fb::Attachment::attach(config.nameOn(restored));
        lacking = closingscheck::lackingClosings(current, other);
    } catch (const fb::DatabaseError& e) {
        admin::printErr(
            QStringLiteral("Andmebaasi %1 suletud kuid ei saanud võrrelda: %2\n").arg(database, e.plainText()));
        return;
    }
    if (lacking.isEmpty())
        return;
    admin::printOut(QStringLiteral("Varukoopias %1 puuduvad kuude sulgemised, mis andmebaasis %2 on; pärast "
                                   "taastamist on need kuud avatud:\n  %3\n")
                        .arg(backup, database, lacking.join(QStringLiteral("\n  "))));
    std::fflush(stdout);
}

} // namespace

int backupCommand(const QStringList& args)
{
    const QString file = admin::parseOptions(args, {{}, {}, 1, 1}).words.constFirst();
    const DatabaseConfig config = DatabaseConfig::load();
    // Written beside the target and renamed when complete: a failed night leaves the last good
    // backup in place, and the half-written file of a killed one goes at the next run.
    PendingFile::removeLeftovers(file);
    faultPoint("backup-start");
    PendingFile partial(file);
    bool first = true;
    fb::backupDatabase(config.serviceManagerName(), config.path, [&](const char* data, qint64 size) {
        partial.write(data, size);
        if (std::exchange(first, false))
            faultPoint("backup-stream");
    });
    faultPoint("backup-finish");
    partial.finish();
    faultPoint("backup-rename");
    partial.commit(true);
    admin::printOut(QStringLiteral("Andmebaasist %1 on tehtud varukoopia %2.\n")
                        .arg(admin::field(config.databaseName()), admin::field(file)));
    return 0;
}

int restoreCommand(const QStringList& args)
{
    const admin::Options options = admin::parseOptions(args, {{}, {QStringLiteral("--force")}, 2, 2});
    const QString backup = options.words[0];
    const QString database = options.words[1];
    const bool replace = options.has(QStringLiteral("--force"));
    const DatabaseConfig config = DatabaseConfig::load();
    // DBFILE is the server's file; this machine sees it when kelvo-admin runs on the server.
    const bool seen = isLocal(config) || QFileInfo(QFileInfo(database).absolutePath()).isDir();
    const bool exists = QFileInfo::exists(database);
    if (!replace && exists)
        throw fb::Error(
            QStringLiteral("Andmebaas %1 on juba olemas; selle asendamiseks lisage --force.").arg(database));
    if (!seen && replace)
        throw fb::Error(QStringLiteral("Serveri andmebaasi %1 saab asendada kelvo-admin, mis töötab serveri masinas; "
                                       "siit taastage uue nimega.")
                            .arg(database));
    QFile in(backup);
    if (!QFileInfo(backup).isFile() || !in.open(QIODevice::ReadOnly))
        throw fb::Error(QStringLiteral("Varukoopiat %1 ei ole.").arg(backup));
    const fb::BackupSource source = [&](char* buffer, qint64 size) {
        const qint64 n = in.read(buffer, size);
        if (n < 0)
            throw fb::Error(QStringLiteral("Varukoopiat %1 ei saa lugeda.").arg(backup));
        if (in.pos() > n) // from the second piece on
            faultPoint("restore-stream");
        return n;
    };
    if (!seen) {
        // A new name on a server of another machine: the server refuses an existing one itself.
        fb::restoreDatabase(config.serviceManagerName(), source, database, false);
    } else {
        // Restored under a name of its own beside the target and renamed when complete: a
        // failed restore leaves the database that was there.
        PendingFile::removeLeftovers(database);
        // A server makes the file itself, as its own user; this process only names it.
        PendingFile partial(database, isLocal(config));
        partial.finish();
        faultPoint("restore-start");
        fb::restoreDatabase(config.serviceManagerName(), source, partial.name(), isLocal(config));
        if (isLocal(config) && !PendingFile::keepToOwner(partial.name()))
            throw fb::Error(QStringLiteral("Andmebaasi %1 õigusi ei saa seada ainult omanikule.").arg(database));
        if (exists)
            tellLackingClosings(config, backup, database, partial.name());
        if (!isLocal(config) && !QFileInfo::exists(partial.name()))
            throw fb::Error(
                QStringLiteral("Taastatud andmebaas jäi serverisse nimega %1: see masin ei näe serveri faile. "
                               "Taastage kelvo-admin'iga serveri masinas.")
                    .arg(partial.name()));
        faultPoint("restore-rename");
        partial.commit(replace);
    }
    admin::printOut(QStringLiteral("Varukoopiast %1 on taastatud andmebaas %2.\n")
                        .arg(admin::field(backup), admin::field(database)));
    return 0;
}
