#pragma once

#include <QString>

#include <functional>

namespace fb {
class Error;
}

// Qt's event loop must never see an exception: every slot and event handler that touches a
// dataset runs its work through guarded(). Abort is swallowed (the rule that threw it has
// spoken already); any other error's text goes to the error handler.
// Returns false when the action threw.
bool guarded(const std::function<void()>& action);

// Shows an error text the standard way: a full stop is appended when the last character sorts
// after '.', then the handler gets it (by default a critical message box titled "Kelvo").
void showError(const QString& text);

// The words for a database error that reaches a guard; by default its own text. The program
// sets its own (a seat's conflict, a closed month).
void setDatabaseErrorText(std::function<QString(const fb::Error&)> describe);
// Replaces the handler; an empty function restores the message box. Tests record messages here.
void setErrorHandler(std::function<void(const QString&)> handler);

// The text as the error box shows it.
QString errorBoxText(const QString& text);
