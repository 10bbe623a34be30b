#pragma once

#include "platform/fb/Attachment.h"

#include <QString>

// The program's one database connection. Opening again after a failure retries, so every later
// use reports the same cause while it lasts.
class DbConnection {
public:
    void setDatabaseName(const QString& name) { m_databaseName = name; }
    const QString& databaseName() const { return m_databaseName; }
    void setCredentials(const fb::Credentials& credentials) { m_credentials = credentials; }

    bool isOpen() const { return m_attachment.isConnected(); }
    // Opens the connection when it is not open; throws the client's error when it cannot.
    void open();
    // Uses an attachment opened elsewhere (tests, kelvo-admin).
    void adopt(const fb::Attachment& attachment) { m_attachment = attachment; }
    fb::Attachment& attachment();

private:
    QString m_databaseName;
    fb::Credentials m_credentials = fb::Credentials::fromEnvironment();
    fb::Attachment m_attachment;
};
