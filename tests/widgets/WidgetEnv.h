#pragma once

#include "platform/dataset/Connection.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/DbTransaction.h"
#include "platform/widgets/ErrorGuard.h"
#include "tests/fixtures/DataEnv.h"

#include <QStringList>
#include <QTest>
#include <QWidget>

#include <memory>

using WidgetEnv = DataEnv;

// Shows the window and makes it active, so that the keyboard reaches its editors, with the focus
// on the given control.
inline bool showActive(QWidget& window, QWidget* focus)
{
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    focus->setFocus();
    return focus->hasFocus();
}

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
