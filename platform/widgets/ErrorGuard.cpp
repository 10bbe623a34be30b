/*
 * Turns exceptions into messages and a false result. guarded runs the action, picks the text by
 * exception type and hands it to showError, which completes the text and passes it to the handler
 * in force. The handler and the database wording are process-wide and replaceable.
 */
#include "platform/widgets/ErrorGuard.h"

#include "platform/messages/Messages.h"
#include "platform/dataset/Abort.h"
#include "platform/fb/DatabaseError.h"

namespace {

// The program's standard error box, through the message presenter in force.
void messageBox(const QString& text)
{
    showStandardError(text);
}

std::function<void(const QString&)>& handler()
{
    // Built on first use, so a handler can be set before any error has been shown.
    static std::function<void(const QString&)> h = messageBox;
    return h;
}

} // namespace

QString errorBoxText(const QString& text)
{
    return standardErrorText(text);
}

void showError(const QString& text)
{
    handler()(errorBoxText(text));
}

void setErrorHandler(std::function<void(const QString&)> h)
{
    // Never left empty, since showError calls the handler without testing it.
    handler() = h ? std::move(h) : messageBox;
}

namespace {
std::function<QString(const fb::Error&)>& databaseErrorText()
{
    static std::function<QString(const fb::Error&)> describe;
    return describe;
}
} // namespace

void setDatabaseErrorText(std::function<QString(const fb::Error&)> describe)
{
    databaseErrorText() = std::move(describe);
}

bool guarded(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const Abort&) {
    } catch (const fb::Error& e) {
        // Without a function set by setDatabaseErrorText, the error's own message is shown.
        showError(databaseErrorText() ? databaseErrorText()(e) : e.message());
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    } catch (...) {
        showError(QStringLiteral("Tundmatu viga"));
    }
    return false;
}
