#pragma once

#include <QString>

class IniFile;

// The "Database" section of kelvo.ini: where the database is and how it is reached.
struct DatabaseConfig {
    QString server;
    QString path = QStringLiteral("./data/kelvo.gdb");
    int protocol = 0; // 0 local, 1 NetBEUI, 2 TCP/IP, 3 Novell SPX; anything else is local
    // How long a month job or a report waits for another seat working on the same data, in
    // seconds, before it gives up with a message.
    int lockTimeout = 10;
    // How long a wait for a lock of the embedded engine held by another process is borne, in
    // seconds, before the program ends with a message naming it (0: without limit).
    int engineLockWait = 30;

    static DatabaseConfig fromIni(const IniFile& ini);
    // Reads ./kelvo.ini in the working directory; a missing file gives the defaults. A file that
    // exists but cannot be read or decoded throws fb::Error with the message: the defaults would
    // quietly open another database. Sets the engine's lock wait of this process.
    static DatabaseConfig load(const QString& iniPath = QStringLiteral("./kelvo.ini"));

    // The name the client library is given, by the usual convention of the protocol.
    QString databaseName() const;
    // The services manager (backup and restore) of the same server; the local one for protocol 0.
    QString serviceManagerName() const;
    // The name of another file where this database is: on the same server, or local.
    QString nameOn(const QString& file) const;
};
