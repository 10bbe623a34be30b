#pragma once
// What the program added to the database after version 301: numbered steps, each run once per
// database at start-up, after the upgrade, as the upgrade is. The steps done are recorded in a
// table of their own (SKEEM), so the tables of version 301 stay exactly as they are.

#include <QString>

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

// Runs the steps the database has not had yet. Seats starting at the same moment take turns:
// the second finds the first one's steps done.
void runSteps(fb::Attachment& attachment);

// Document lines are bound to their documents (step 307) only where no line is without its
// document. Once such lines have been removed this binds them; it runs after the steps at every
// start while a binding is missing, and a start it fails on (other seats still hold the removed
// rows) leaves it to the next. True when both bindings are in place.
bool bindDocumentLines(fb::Attachment& attachment);

// The steps recorded as done.
std::vector<int> doneSteps(fb::Attachment& attachment);

} // namespace schema
