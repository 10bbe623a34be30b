#pragma once
// What the program added to the database after version 301: numbered steps, each run once per
// database at start-up, after the upgrade, as the upgrade is. The steps done are recorded in a
// table of their own (SKEEM), so the tables of version 301 stay exactly as they are.
//
// A step, and the upgrade to 301 itself, can be stopped after any statement (a killed process, a
// stopped server) and is completed by the next start: each statement commits together with a
// record of it in SKEEM_LAUSE, a statement found recorded is not run again, and one that creates
// a named object the database already has (left by a run before these records) is taken as done.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace fb {
class Attachment;
}

namespace schema {

struct Step {
    int number;                    // 302, 303, …: the order they run in
    std::function<QString()> script; // an SQL script as isql reads it (SET TERM for PSQL)
    // The database may refuse the script for the time being (see bindDocumentLines): the step is
    // recorded done all the same, and what it adds is added at a later start.
    bool mayWait = false;
};

// Every step, in order.
const std::vector<Step>& steps();

// The upgrade to version 301 (the script the version probe runs), as the steps number it.
constexpr int kVersionStep = 301;
QString versionScript();

// The step records themselves (SKEEM, SKEEM_LAUSE), made before anything else; numbered 0.
constexpr int kRecordStep = 0;
QString recordScript();

// The statements of a step's script in the order they run, numbered from 1 by their place here.
// COMMIT lines are left out: every statement is committed with its record.
QStringList statementsOf(const QString& script);

// Runs the steps the database has not had yet, completing any stopped half-way. With
// versionProbeFailed the upgrade to 301 runs first (unless another seat has just made it); a
// stopped upgrade to 301 is completed in any case. Seats starting at the same moment take turns:
// the second finds the first one's steps done.
void runSteps(fb::Attachment& attachment, bool versionProbeFailed = false);

// Document lines are bound to their documents (step 307) only where no line is without its
// document. Once such lines have been removed this binds them; it runs after the steps at every
// start while a binding is missing, and a start it fails on (other seats still hold the removed
// rows) leaves it to the next. True when both bindings are in place.
bool bindDocumentLines(fb::Attachment& attachment);

// The steps recorded as done.
std::vector<int> doneSteps(fb::Attachment& attachment);

// For tests: called after each statement of a step has run (committed false) and after its
// commit (committed true); an exception thrown here stops the upgrade as a killed process would.
using StatementHook = std::function<void(int step, int statement, bool committed)>;
void setStatementHook(StatementHook hook);

} // namespace schema
