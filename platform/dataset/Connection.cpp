/*
 * Attaches to the database whenever it is not connected and hands out the attachment.
 */
#include "platform/dataset/Connection.h"

void DbConnection::open()
{
    if (!m_attachment.isConnected())
        m_attachment = fb::Attachment::attach(m_databaseName, m_credentials);
}

fb::Attachment& DbConnection::attachment()
{
    open();
    return m_attachment;
}
