#pragma once
// Internal to platform/fb: the only place that sees Firebird's interface.

#include "platform/fb/DatabaseError.h"

#include <firebird/Interface.h>

#include <QString>

#include <memory>

namespace fb::detail {

using Firebird::ThrowStatusWrapper;

Firebird::IMaster* master();
// Loads the engine with this process's lock folder and starts the lock watchdog (EngineLocks.h).
Firebird::IMaster* startEngine();
Firebird::IUtil* util();

// Turns the status of a failed call into a DatabaseError with the whole message.
[[noreturn]] void raise(const Firebird::IStatus* status);

// Runs f(&status) with a fresh throwing status; Firebird's exception becomes a DatabaseError.
template <class F>
auto call(F&& f)
{
    ThrowStatusWrapper status(master()->getStatus());
    struct Dispose {
        ThrowStatusWrapper& s;
        ~Dispose() { s.dispose(); }
    } dispose{status};
    try {
        return f(&status);
    } catch (const Firebird::FbException& e) {
        raise(e.getStatus());
    }
}

// Releases a reference-counted or disposable interface when it leaves scope.
template <class T>
struct Releaser {
    void operator()(T* p) const
    {
        if (!p)
            return;
        if constexpr (requires { p->release(); })
            p->release();
        else
            p->dispose();
    }
};
template <class T>
using Ref = std::unique_ptr<T, Releaser<T>>;

struct AttachmentCore {
    Firebird::IAttachment* att = nullptr;
    QString database;
    ~AttachmentCore();
};

struct TransactionCore {
    std::shared_ptr<AttachmentCore> attachment;
    Firebird::ITransaction* tra = nullptr;
};

constexpr unsigned kDialect = 3;
constexpr unsigned kCharsetNone = 0;
constexpr unsigned kCharsetOctets = 1;
constexpr unsigned kCharsetWin1252 = 53;

} // namespace fb::detail
