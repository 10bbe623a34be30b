#pragma once

#include <QString>

#include <functional>

class QIODevice;

namespace report {

// Throws ReportError when fileName names something that exists and is no regular file (a device
// such as /dev/full, a directory): a report never replaces one.
void checkReportTarget(const QString& fileName);

// Writes a report file whole or not at all (writeWholeFile): write fills the file's bytes; on any
// failure, the writer's own exception included, nothing is left behind and the target is as it
// was; ReportError says what went wrong.
void writeReportFile(const QString& fileName, const std::function<void(QIODevice&)>& write);

} // namespace report
