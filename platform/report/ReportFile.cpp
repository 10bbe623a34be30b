#include "platform/report/ReportFile.h"

#include "platform/report/ReportError.h"

#include "platform/files/WholeFile.h"

#include <QBuffer>
#include <QFileInfo>

namespace report {

void checkReportTarget(const QString& fileName)
{
    const QFileInfo target(fileName);
    if (target.exists() && !target.isFile())
        throw ReportError(QStringLiteral("%1 ei ole tavaline fail: aruannet sinna ei salvestata.").arg(fileName));
}

void writeReportFile(const QString& fileName, const std::function<void(QIODevice&)>& write)
{
    checkReportTarget(fileName);
    // Reports are small: made whole in memory, then written in one go.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(buffer);
    // Reports name children and their fees: for their owner's eyes only.
    switch (writeWholeFile(fileName, buffer.data(), FileAccess::OwnerOnly)) {
    case WholeFileResult::Written:
        return;
    case WholeFileResult::CannotCreate:
        throw ReportError(QStringLiteral("Faili %1 ei saa kirjutada.").arg(fileName));
    case WholeFileResult::Incomplete:
        break;
    }
    throw ReportError(QStringLiteral("Faili %1 ei saanud lõpuni kirjutada (kas ketas on täis?); faili ei salvestatud.").arg(fileName));
}

} // namespace report
