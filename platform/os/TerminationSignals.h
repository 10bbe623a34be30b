#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C) as an ordinary Qt signal. The
// handler only writes one byte to a pipe, the one thing it may safely do; the notifier turns the
// byte into requested() on the event loop, and isPending() lets code that runs without the event
// loop (a job waiting for a lock, kelvo-admin) see the request at once.
//
// One instance per process. The embedded database engine installs handlers of its own when it
// first opens a file, which would shut the connection down under the program: install() is
// called again once the database is open, so that the request reaches the program instead.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // (Re)installs the handlers of the live instance.
    static void install();
    // A signal has arrived and is still to be handled.
    static bool isPending();

signals:
    void requested();

private:
    void readPending();

    QSocketNotifier* m_notifier = nullptr;
};
