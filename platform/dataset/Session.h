#pragma once

#include <functional>

// Session settings of the data layer. The busy hook is set by the program (the SQL-wait cursor);
// the core itself knows no windows.
namespace Session {

void setBusyHandler(std::function<void(bool busy)> handler);

// Shows the busy state while it lives; nests.
class BusyScope {
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

} // namespace Session
