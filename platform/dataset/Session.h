#pragma once

#include <functional>

// Session settings of the data layer. The busy hook is set by the program (the SQL-wait cursor);
// the core itself knows no windows.
namespace Session {

void setBusyHandler(std::function<void(bool busy)> handler);

// Whether the program has been asked to end (a termination signal). Set by the program and
// kelvo-admin; without it nothing is ever interrupted.
void setInterruptCheck(std::function<bool()> check);
bool interruptRequested();
// Throws fb::Interrupted when the program has been asked to end: a unit of work stops at its
// next write or wait and is rolled back.
void checkInterrupt();

// Shows the busy state while it lives; nests.
class BusyScope {
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

} // namespace Session
