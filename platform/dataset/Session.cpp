#include "platform/dataset/Session.h"

namespace Session {
namespace {

std::function<void(bool)>& handler()
{
    static std::function<void(bool)> h;
    return h;
}

int depth = 0;

} // namespace

void setBusyHandler(std::function<void(bool)> h)
{
    handler() = std::move(h);
}

BusyScope::BusyScope()
{
    if (depth++ == 0 && handler())
        handler()(true);
}

BusyScope::~BusyScope()
{
    if (--depth == 0 && handler())
        handler()(false);
}

} // namespace Session
