#include "data/DatabaseConfig.h"

#include "platform/fb/DatabaseError.h"
#include "platform/fb/EngineLocks.h"
#include "platform/ini/IniFile.h"

#include <algorithm>

DatabaseConfig DatabaseConfig::fromIni(const IniFile& ini)
{
    const QString section = QStringLiteral("Database");
    DatabaseConfig c;
    c.server = ini.value(section, u"Server", c.server);
    c.path = ini.value(section, u"Path", c.path);
    c.protocol = ini.intValue(section, u"Protocol", c.protocol);
    c.lockTimeout = std::max(0, ini.intValue(section, u"LockTimeout", c.lockTimeout));
    c.engineLockWait = std::max(0, ini.intValue(section, u"EngineLockWait", c.engineLockWait));
    return c;
}

DatabaseConfig DatabaseConfig::load(const QString& iniPath)
{
    const IniFile ini(iniPath);
    if (!ini.error().isEmpty())
        throw fb::Error(ini.error());
    const DatabaseConfig c = fromIni(ini);
    fb::setEngineLockWait(c.engineLockWait);
    return c;
}

QString DatabaseConfig::databaseName() const
{
    return nameOn(path);
}

QString DatabaseConfig::serviceManagerName() const
{
    return nameOn(QStringLiteral("service_mgr"));
}

QString DatabaseConfig::nameOn(const QString& file) const
{
    switch (protocol) {
    case 1:
        return QStringLiteral("\\\\") + server + u'\\' + file;
    case 2:
        return server + u':' + file;
    case 3:
        return server + u'@' + file;
    default:
        return file;
    }
}
