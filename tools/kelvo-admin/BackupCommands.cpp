// kelvo-admin backup / restore: Firebird's own backup service on the database of ./kelvo.ini,
// run by the embedded engine in this process or by the server that kelvo.ini names.

#include "tools/kelvo-admin/Admin.h"

#include "data/DatabaseConfig.h"
#include "platform/fb/DatabaseError.h"
#include "platform/fb/Service.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace {

bool isLocal(const DatabaseConfig& config)
{
    return config.protocol < 1 || config.protocol > 3;
}

// A name beside target for the engine to write to, removed again unless kept.
class Beside {
public:
    explicit Beside(const QString& target)
        : m_file(QFileInfo(target).absoluteDir().filePath(QFileInfo(target).fileName() + QStringLiteral(".XXXXXX")))
    {
        const QFileInfo info(target);
        if (info.exists() && !info.isFile())
            throw fb::Error(QStringLiteral("%1 ei ole tavaline fail.").arg(target));
        if (!m_file.open())
            throw fb::Error(QStringLiteral("Faili %1 ei saa kirjutada.").arg(target));
        m_file.close();
    }
    QString name() const { return m_file.fileName(); }
    // Renames the finished file to target; without replace an existing target is kept.
    void moveTo(const QString& target, bool replace)
    {
        const bool moved = replace ? std::rename(QFile::encodeName(name()).constData(), QFile::encodeName(target).constData()) == 0
                                   : QFile::rename(name(), target);
        if (!moved)
            throw fb::Error(QStringLiteral("Faili %1 ei saa kirjutada.").arg(target));
        m_file.setAutoRemove(false);
    }

private:
    QTemporaryFile m_file;
};

} // namespace

int backupCommand(const QStringList& args)
{
    const QString file = admin::parseOptions(args, {{}, {}, 1, 1}).words.constFirst();
    const DatabaseConfig config = DatabaseConfig::load();
    if (isLocal(config)) {
        // Written beside the target and renamed when complete: a failed night leaves the last
        // good backup in place and no half-written one.
        Beside partial(file);
        fb::backupDatabase(config.serviceManagerName(), config.path, partial.name());
        partial.moveTo(file, true);
    } else {
        fb::backupDatabase(config.serviceManagerName(), config.path, file); // the server's file
    }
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
    if (isLocal(config)) {
        if (!replace && QFileInfo::exists(database))
            throw fb::Error(QStringLiteral("Andmebaas %1 on juba olemas; selle asendamiseks lisage --force.").arg(database));
        if (!QFileInfo(backup).isFile())
            throw fb::Error(QStringLiteral("Varukoopiat %1 ei ole.").arg(backup));
        // Restored beside the target: a failed restore leaves the database that was there.
        Beside partial(database);
        fb::restoreDatabase(config.serviceManagerName(), backup, partial.name(), true);
        partial.moveTo(database, replace);
    } else {
        // The server refuses an existing database by itself unless told to replace it.
        fb::restoreDatabase(config.serviceManagerName(), backup, database, replace);
    }
    admin::printOut(QStringLiteral("Varukoopiast %1 on taastatud andmebaas %2.\n")
                        .arg(admin::field(backup), admin::field(database)));
    return 0;
}
