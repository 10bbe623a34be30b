#pragma once

#include <exception>

// The silent abort: a rule that refuses an operation shows its own message first and then
// throws this; the operation is abandoned and nothing more is shown.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Abort"; }
};
