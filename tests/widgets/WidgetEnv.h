#pragma once

#include "platform/dataset/Connection.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/dataset/DbTransaction.h"
#include "platform/widgets/ErrorGuard.h"
#include "tests/fixtures/TestDatabase.h"

#include <QStringList>

#include <memory>

// A fresh database with the program's transaction over it.
struct WidgetEnv {
    TestDatabase db;
    DbConnection connection;
    std::unique_ptr<DbTransaction> trans;

    WidgetEnv()
    {
        connection.adopt(db.attachment());
        trans = std::make_unique<DbTransaction>(connection);
    }

    // An open live query of the program's transaction, bound to a data source.
    std::unique_ptr<DataSet> open(const QString& sql, const std::function<void(DataSet&)>& setUp = {})
    {
        auto ds = std::make_unique<DataSet>(*trans);
        ds->setSql(sql);
        if (setUp)
            setUp(*ds);
        ds->open();
        return ds;
    }
};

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
