/*
 * Keeps one database transaction running for its callers and decides when their writes are
 * committed. Writers call noteWrite, run their statement, then call autoCommit, which does nothing
 * while a unit of work is open. UnitOfWork wraps such a unit and rolls it back on destruction
 * unless commit or rollback has marked it done.
 */
#include "platform/dataset/DbTransaction.h"

#include "platform/dataset/Connection.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Session.h"

#include <utility>

DbTransaction::DbTransaction(DbConnection& connection)
    : m_connection(connection)
{
}

DbTransaction::~DbTransaction() = default;

fb::Transaction& DbTransaction::current()
{
    fb::Attachment& attachment = m_connection.attachment();
    // A different core means the attachment was replaced, so a transaction started on the former
    // one cannot be reused.
    if (!m_transaction || m_transaction->attachment().core() != attachment.core())
        m_transaction = std::make_unique<fb::Transaction>(attachment);
    else if (!m_transaction->isActive())
        m_transaction->start();
    return *m_transaction;
}

void DbTransaction::startUnitOfWork()
{
    // Whatever auto-commit left running is committed, so the unit holds only its own changes.
    if (m_transaction && m_transaction->isActive() && !m_unitOfWork)
        m_transaction->commit();
    current();
    m_unitOfWork = true;
    m_written = false;
}

void DbTransaction::commitRetaining()
{
    current().commitRetaining();
    m_unitOfWork = false;
    m_written = false;
}

void DbTransaction::rollbackRetaining()
{
    m_unitOfWork = false;
    current().rollbackRetaining();
    // Clears the flag before the refreshes; with nothing written, the buffered rows still stand.
    if (!std::exchange(m_written, false))
        return;
    // Buffered rows may hold what was just undone: read them again.
    const QList<DataSet*> open = m_openDataSets;
    // Walks a copy because a refresh may change the registered list; the contains test skips
    // datasets that have left it meanwhile.
    for (DataSet* ds : open)
        if (m_openDataSets.contains(ds) && ds->isActive())
            ds->refresh();
}

void DbTransaction::noteWrite()
{
    // May throw before the write is recorded, so the statement it announces never runs.
    if (m_unitOfWork)
        Session::checkInterrupt();
    m_written = true;
}

void DbTransaction::autoCommit()
{
    if (!m_unitOfWork && m_transaction && m_transaction->isActive())
        m_transaction->commit();
}

void DbTransaction::registerDataSet(DataSet* dataSet)
{
    if (!m_openDataSets.contains(dataSet))
        m_openDataSets.append(dataSet);
}

void DbTransaction::unregisterDataSet(DataSet* dataSet)
{
    m_openDataSets.removeAll(dataSet);
}

UnitOfWork::UnitOfWork(DbTransaction& transaction)
    : m_transaction(transaction)
{
    m_transaction.startUnitOfWork();
}

UnitOfWork::~UnitOfWork()
{
    if (m_done)
        return;
    try {
        m_transaction.rollbackRetaining();
    } catch (...) {
        // Already failing; the first error is the one that is reported.
    }
}

void UnitOfWork::commit()
{
    m_transaction.commitRetaining();
    // Set only after success: if the commit throws, the destructor still rolls back.
    m_done = true;
}

void UnitOfWork::rollback()
{
    // Set first, so a rollback that throws is not tried again by the destructor.
    m_done = true;
    m_transaction.rollbackRetaining();
}
