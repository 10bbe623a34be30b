#pragma once

#include "platform/dataset/Connection.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/DbTransaction.h"
#include "platform/widgets/ErrorGuard.h"
#include "tests/fixtures/DataEnv.h"

#include <QStringList>

#include <memory>

using WidgetEnv = DataEnv;

// Records what the standard error box would have shown.
class ErrorRecorder {
public:
    ErrorRecorder()
    {
        setErrorHandler([this](const QString& text) { messages << text; });
    }
    ~ErrorRecorder() { setErrorHandler({}); }
    ErrorRecorder(const ErrorRecorder&) = delete;
    ErrorRecorder& operator=(const ErrorRecorder&) = delete;

    QStringList messages;
};
