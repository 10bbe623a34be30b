#pragma once

#include <QString>

#include <vector>

namespace fb {
class Transaction;
}

// An SQL script as isql reads it: statements end with the current terminator (";" at first),
// "SET TERM new old" changes it for PSQL bodies, "--" and "/* */" comments and quoted text
// are skipped over when looking for it.
struct ScriptStatement {
    QString sql;
    int line = 0; // where the statement begins, from 1
};

std::vector<ScriptStatement> splitScript(const QString& script);

// A script's own COMMIT or ROLLBACK line.
enum class ScriptControl { None, Commit, Rollback };
ScriptControl controlOf(const QString& sql);

struct ScriptOptions {
    // Commit after every statement, so that DDL is in force for the statements after it.
    bool commitEach = true;
};

// Executes the statements in order, each at once. "COMMIT" and "ROLLBACK" end the transaction
// (the next statement starts a new one). The first failure stops the script: its error is thrown
// unchanged and what was committed before it stays.
void runScript(fb::Transaction& transaction, const QString& script, const ScriptOptions& options = {});
