#include "platform/report/ReportFile.h"

#include "platform/report/ReportError.h"

#include "platform/files/WholeFile.h"

#include <QFileInfo>
#include <QIODevice>

namespace report {

namespace {

// Passes what a report's writer writes on to the file in pieces of a useful size. A failed write
// is not told to the writer: the commit says it, in the words for a full disk.
class FileDevice : public QIODevice {
public:
    explicit FileDevice(WholeFileWriter& file)
        : m_file(file)
    {
        open(QIODevice::WriteOnly);
    }
    void flushAll()
    {
        m_file.append(m_buffer.constData(), m_buffer.size());
        m_buffer.clear();
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        m_buffer.append(data, size);
        if (m_buffer.size() >= kChunk)
            flushAll();
        return size;
    }

private:
    static constexpr qsizetype kChunk = 1 << 16;
    WholeFileWriter& m_file;
    QByteArray m_buffer;
};

} // namespace

void checkReportTarget(const QString& fileName)
{
    const QFileInfo target(fileName);
    if (target.exists() && !target.isFile())
        throw ReportError(QStringLiteral("%1 ei ole tavaline fail: aruannet sinna ei salvestata.").arg(fileName));
}

void writeReportFile(const QString& fileName, const std::function<void(QIODevice&)>& write)
{
    checkReportTarget(fileName);
    // Reports name children and their fees: for their owner's eyes only. Streamed to the file, as
    // statements for every eater run to thousands of pages.
    WholeFileWriter file(fileName, FileAccess::OwnerOnly);
    if (!file.open())
        throw ReportError(QStringLiteral("Faili %1 ei saa kirjutada.").arg(fileName));
    {
        FileDevice device(file);
        write(device);
        device.flushAll();
    }
    switch (file.commit()) {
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
