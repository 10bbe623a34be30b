#include "data/DatabaseConfig.h"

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
    return c;
}

DatabaseConfig DatabaseConfig::load(const QString& iniPath)
{
    return fromIni(IniFile(iniPath));
}

QString DatabaseConfig::databaseName() const
{
    switch (protocol) {
    case 1:
        return QStringLiteral("\\\\") + server + u'\\' + path;
    case 2:
        return server + u':' + path;
    case 3:
        return server + u'@' + path;
    default:
        return path;
    }
}
