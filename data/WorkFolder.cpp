#include "data/WorkFolder.h"

#include "data/DatabaseConfig.h"
#include "data/DemoData.h"
#include "data/Schema.h"
#include "data/SchemaSteps.h"
#include "platform/fb/DatabaseError.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

WorkFolderChoice chooseWorkFolder(const WorkFolderFacts& facts)
{
    if (!facts.userFolderAsked && (facts.currentHasIni || facts.currentHasDatabase))
        return {facts.current, false};
    return {facts.userData, true};
}

WorkFolderFacts gatherWorkFolderFacts(bool userFolderAsked)
{
    WorkFolderFacts f;
    f.userFolderAsked = userFolderAsked;
    f.current = QDir::currentPath();
    const QDir current(f.current);
    f.currentHasIni = QFileInfo::exists(current.filePath(QStringLiteral("kelvo.ini")));
    f.currentHasDatabase = QFileInfo::exists(current.filePath(QStringLiteral("data/kelvo.gdb")));
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        f.userData = QDir(data).filePath(QStringLiteral("kelvo"));
    return f;
}

bool prepareUserFolder(const QString& folder)
{
    if (folder.isEmpty())
        throw fb::Error(QStringLiteral("Kasutaja andmekausta ei leitud."));
    const QDir dir(folder);
    if (!dir.mkpath(QStringLiteral("data")))
        throw fb::Error(QStringLiteral("Kausta %1 ei saa luua.").arg(dir.filePath(QStringLiteral("data"))));
    const QString ini = dir.filePath(QStringLiteral("kelvo.ini"));
    if (!QFileInfo::exists(ini)) {
        QFile file(ini);
        const QByteArray text = "[Database]\r\nServer=\r\nPath=./data/kelvo.gdb\r\nProtocol=0\r\n";
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(text) != text.size() || !file.flush())
            throw fb::Error(QStringLiteral("Faili %1 ei saa kirjutada.").arg(ini));
    }
    // A kelvo.ini the user has pointed at another database (a server, another file) gets no
    // sample database beside it.
    const DatabaseConfig config = DatabaseConfig::load(ini);
    const bool local = config.protocol < 1 || config.protocol > 3;
    if (!local || config.path != DatabaseConfig().path)
        return false;
    const QString database = dir.filePath(QStringLiteral("data/kelvo.gdb"));
    if (QFileInfo::exists(database))
        return false;
    try {
        fb::Attachment attachment = schema::createDatabase(database);
        // The sample data fills the tables of the schema's steps too (compositions, dishes).
        schema::runSteps(attachment, true);
        demo::fill(attachment, QDate::currentDate());
    } catch (...) {
        // A half-made database would be taken for a good one at the next start.
        QFile::remove(database);
        throw;
    }
    return true;
}
