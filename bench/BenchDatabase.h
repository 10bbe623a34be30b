/*
 * Writes the settings file that points at a generated database, and fills such a database through
 * a batch of cached insert statements that share one transaction.
 */
#pragma once
// What the benchmarks' generated databases are made with.

#include "platform/fb/Statement.h"
#include "platform/fb/Transaction.h"

#include <QFile>
#include <QString>

#include <map>
#include <memory>

inline void writeIni(const QString& iniPath, const QString& databasePath)
{
    QFile ini(iniPath);
    if (!ini.open(QIODevice::WriteOnly))
        qFatal("cannot write kelvo.ini");
    ini.write(QStringLiteral("[Database]\nServer=\nPath=%1\nProtocol=0\n").arg(databasePath).toUtf8());
}

// Inserts through statements prepared once per text, all in one transaction.
class Batch {
public:
    explicit Batch(fb::Attachment& a)
        : m_tra(a)
    {
    }
    void run(const QString& sql, std::initializer_list<QVariant> params)
    {
        // A text not seen before gets a null entry here and is prepared just below. Values belong
        // in params: put into the text, they would make a new statement for each row.
        auto& st = m_statements[sql];
        if (!st)
            st = std::make_unique<fb::Statement>(m_tra, sql);
        int i = 0;
        for (const QVariant& v : params)
            st->setParam(i++, v);
        st->execute(m_tra);
    }
    void commit()
    {
        m_statements.clear();
        m_tra.commit();
    }

private:
    fb::Transaction m_tra;
    std::map<QString, std::unique_ptr<fb::Statement>> m_statements;
};

