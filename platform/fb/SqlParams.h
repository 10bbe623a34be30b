#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace fb {

// A statement's text with its named parameters (":name" or "?name") replaced by "?",
// the form the server prepares. Names are case-insensitive and kept in upper case; a bare "?"
// is a positional parameter with an empty name. Quoted strings, quoted identifiers and
// comments are left alone.
struct ParsedSql {
    QString sql;
    std::vector<QString> paramNames; // one per "?", in order
};

ParsedSql parseParams(const QString& sql);

} // namespace fb
