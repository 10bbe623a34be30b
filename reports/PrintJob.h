#pragma once

#include "platform/report/PageModel.h"

#include <QObject>
#include <QString>

#include <memory>

namespace reports {

// A report's pages on their way to the preview window. The window sends the close notice when
// it closes; until then the report's run waits with its datasets open.
class PrintJob : public QObject {
    Q_OBJECT

public:
    PrintJob(std::shared_ptr<const report::Document> document, const QString& periodText);

    // The report title: the window's caption and the printed document's name.
    QString title() const { return m_document->title; }
    const QString& periodText() const { return m_periodText; }
    std::shared_ptr<const report::Document> document() const { return m_document; }

    void closePreview();
    bool isPreviewClosed() const { return m_closed; }

signals:
    void previewClosed();

private:
    std::shared_ptr<const report::Document> m_document;
    QString m_periodText;
    bool m_closed = false;
};

} // namespace reports
