/*
 * Keeps two process-wide hooks, one told when work begins and ends and one asked whether to stop;
 * with neither set, checks pass and scopes just count.
 */
#include "platform/dataset/Session.h"

#include "platform/fb/DatabaseError.h"

namespace Session {
namespace {

std::function<void(bool)>& handler()
{
    static std::function<void(bool)> h;
    return h;
}

int depth = 0;

std::function<bool()>& interruptCheck()
{
    static std::function<bool()> c;
    return c;
}

} // namespace

void setInterruptCheck(std::function<bool()> check)
{
    interruptCheck() = std::move(check);
}

bool interruptRequested()
{
    return interruptCheck() && interruptCheck()();
}

void checkInterrupt()
{
    if (interruptRequested())
        throw fb::Interrupted();
}

void setBusyHandler(std::function<void(bool)> h)
{
    handler() = std::move(h);
}

BusyScope::BusyScope()
{
    // The outermost scope alone calls the handler: with two nested scopes depth goes 0, 1, 2, 1, 0
    // and gives one true and one false.
    if (depth++ == 0 && handler())
        handler()(true);
}

BusyScope::~BusyScope()
{
    if (--depth == 0 && handler())
        handler()(false);
}

} // namespace Session
