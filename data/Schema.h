#pragma once

#include "platform/fb/Attachment.h"

#include <QString>

namespace schema {

// The script that creates the tables, generators and procedures of a new database.
QString baseScript();

// Creates a new database with the base schema. An existing file is never touched. When the
// script fails the half-made database is dropped again and the error is thrown.
fb::Attachment createDatabase(const QString& database, const fb::CreateOptions& options = {});

} // namespace schema
