/*
 * Carries termination signals from the handler to the event loop through a non-blocking pipe. The
 * handler writes a byte, the notifier then calls readPending(), which empties the pipe and emits
 * requested(), while isPending() only looks. The pipe and the instance pointer are process-wide
 * because a signal handler is given no object.
 */
#include "platform/os/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
TerminationSignals* g_instance = nullptr;
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onTerminationSignal(int)
{
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a request: nothing is lost.
    [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (g_instance)
        qFatal("TerminationSignals: one instance per process");
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        qFatal("TerminationSignals: no pipe");
    g_instance = this;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
    install();
}

TerminationSignals::~TerminationSignals()
{
    // Handlers go first: one running after the close would write to a closed descriptor.
    for (int s : kSignals)
        ::signal(s, SIG_DFL);
    delete m_notifier;
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_instance = nullptr;
}

void TerminationSignals::install()
{
    if (!g_instance)
        return;
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals)
        sigaction(s, &action, nullptr);
}

bool TerminationSignals::isPending()
{
    if (g_pipe[0] < 0)
        return false;
    // The zero timeout returns at once, and the byte stays for readPending().
    pollfd p = {g_pipe[0], POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

void TerminationSignals::readPending()
{
    char buf[64];
    // Several signals waiting here end in one requested(); read fails once the pipe is empty.
    while (read(g_pipe[0], buf, sizeof buf) > 0) {
    }
    emit requested();
}
