/*
 * Passes text through withoutControls on its way out: field() treats one value inside a message,
 * the print functions a whole message.
 */
#include "tools/kelvo-admin/Admin.h"

#include "platform/text/Printable.h"

#include <QTextStream>

namespace admin {

QString field(const QString& text)
{
    return withoutControls(text);
}

void printOut(const QString& text)
{
    QTextStream(stdout) << withoutControls(text, true);
}

void printErr(const QString& text)
{
    QTextStream(stderr) << withoutControls(text, true);
}

} // namespace admin
