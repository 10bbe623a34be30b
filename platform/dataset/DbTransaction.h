#pragma once

#include "platform/fb/Transaction.h"

#include <QList>

#include <memory>

class DbConnection;
class DataSet;

// The one transaction that every dataset of the program uses. In auto-commit mode each post,
// delete and execute is committed at once. startUnitOfWork() holds the changes until
// commitRetaining() or rollbackRetaining() ends the unit; open datasets stay open either way, and
// after a rollback they are read again so they show what is stored.
class DbTransaction {
public:
    explicit DbTransaction(DbConnection& connection);
    ~DbTransaction();

    DbConnection& connection() { return m_connection; }

    // The running Firebird transaction, started when needed (the connection is opened then too).
    fb::Transaction& current();

    bool inUnitOfWork() const { return m_unitOfWork; }
    void startUnitOfWork();
    void commitRetaining();
    void rollbackRetaining();

    // Called by the data layer after every write: commits unless a unit of work is running.
    void autoCommit();
    // Called before every statement that may change data; a rollback with nothing written
    // leaves the open datasets as they are. Inside a unit of work a request to end the program
    // stops the unit here (fb::Interrupted); a single save outside one still goes through.
    void noteWrite();

    // Open datasets register, so that a rollback can show them the stored state again.
    void registerDataSet(DataSet* dataSet);
    void unregisterDataSet(DataSet* dataSet);

private:
    DbConnection& m_connection;
    std::unique_ptr<fb::Transaction> m_transaction;
    bool m_unitOfWork = false;
    bool m_written = false;
    QList<DataSet*> m_openDataSets;
};

// A unit of work as a guard: any exception before commit() rolls it back.
//   UnitOfWork work(trans); ...; work.commit();
class UnitOfWork {
public:
    explicit UnitOfWork(DbTransaction& transaction);
    ~UnitOfWork();
    UnitOfWork(const UnitOfWork&) = delete;
    UnitOfWork& operator=(const UnitOfWork&) = delete;

    void commit();
    void rollback();

private:
    DbTransaction& m_transaction;
    bool m_done = false;
};
