#pragma once
// A Firebird server for the benchmarks' runs over TCP, and a relay that counts the round trips
// between the client and that server.

#include <QProcess>
#include <QRandomGenerator>
#include <QString>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

// KELVO_BENCH_SERVER=host/port names a server to use (with ISC_USER and ISC_PASSWORD; the
// server must reach the benchmark's temporary files by the same paths). Without it a server of
// the benchmark's own is started by scripts/fbserver-start.sh, with a SYSDBA password made up
// here and handed over on its standard input; the script stops the server and removes its
// folder when that input ends, also when this process dies.
class BenchServer {
public:
    BenchServer()
    {
        m_address = qEnvironmentVariable("KELVO_BENCH_SERVER");
        if (!m_address.isEmpty()) {
            if (qEnvironmentVariableIsEmpty("ISC_USER") || qEnvironmentVariableIsEmpty("ISC_PASSWORD"))
                m_failure = QStringLiteral("KELVO_BENCH_SERVER needs ISC_USER and ISC_PASSWORD");
            return;
        }
        QString password;
        const QString letters = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
        for (int i = 0; i < 20; ++i)
            password += letters[int(QRandomGenerator::system()->bounded(letters.size()))];
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("bash"), {QStringLiteral(KELVO_SOURCE_DIR "/scripts/fbserver-start.sh")});
        if (!m_process.waitForStarted(10000)) {
            m_failure = QStringLiteral("bash did not start");
            return;
        }
        m_process.write((password + u'\n').toUtf8());
        const QByteArray prefix = "Firebird server on ";
        while (m_process.state() == QProcess::Running && m_address.isEmpty()) {
            if (!m_process.canReadLine() && !m_process.waitForReadyRead(60000))
                break;
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine();
                if (line.startsWith(prefix))
                    m_address = QString::fromLatin1(line.mid(prefix.size()).split(' ').constFirst());
            }
        }
        if (m_address.isEmpty()) {
            m_failure = QStringLiteral("the Firebird server did not start");
            return;
        }
        qputenv("ISC_USER", "SYSDBA");
        qputenv("ISC_PASSWORD", password.toLatin1());
    }
    ~BenchServer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel(); // the script stops the server and removes its folder
        if (!m_process.waitForFinished(30000)) {
            m_process.terminate(); // the same, by its trap
            m_process.waitForFinished(30000);
        }
    }
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    // host/port as kelvo.ini's Server takes it; empty when there is no server (failure() says why).
    QString address() const { return m_failure.isEmpty() ? m_address : QString(); }
    QString failure() const { return m_failure; }

private:
    QProcess m_process;
    QString m_address;
    QString m_failure;
};

// Listens on 127.0.0.1 and passes every connection on to the server, counting round trips:
// each time a connection's traffic turns from server->client to client->server (and its first
// request) is one. The relay's own hops add time: runs that are timed go to the server direct.
class RoundTripRelay {
public:
    // `server` as host/port.
    explicit RoundTripRelay(const QString& server)
    {
        const int slash = server.lastIndexOf(u'/');
        m_host = server.left(slash).toStdString();
        m_port = server.mid(slash + 1).toStdString();
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
            || ::listen(m_listen, 16) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &length) != 0
            || ::pipe(m_wake) != 0)
            qFatal("the round trip relay cannot listen");
        m_address = QStringLiteral("127.0.0.1/%1").arg(ntohs(a.sin_port));
        m_thread = std::thread([this] { run(); });
    }
    ~RoundTripRelay()
    {
        const char c = 0;
        if (::write(m_wake[1], &c, 1) != 1)
            qWarning("cannot stop the round trip relay");
        m_thread.join();
        for (const Pair& p : m_pairs) {
            ::close(p.client);
            ::close(p.server);
        }
        ::close(m_listen);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
    RoundTripRelay(const RoundTripRelay&) = delete;
    RoundTripRelay& operator=(const RoundTripRelay&) = delete;

    QString address() const { return m_address; }
    long long roundTrips() const { return m_trips.load(); }

private:
    struct Pair {
        int client;
        int server;
        bool answered = true; // the last bytes went server->client (or nothing went yet)
    };

    int connectServer() const
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(m_host.c_str(), m_port.c_str(), &hints, &found) != 0)
            return -1;
        int fd = -1;
        for (addrinfo* i = found; i && fd < 0; i = i->ai_next) {
            fd = ::socket(i->ai_family, i->ai_socktype, i->ai_protocol);
            if (fd >= 0 && ::connect(fd, i->ai_addr, i->ai_addrlen) != 0) {
                ::close(fd);
                fd = -1;
            }
        }
        ::freeaddrinfo(found);
        if (fd >= 0) {
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        return fd;
    }

    static bool sendAll(int fd, const char* data, ssize_t n)
    {
        while (n > 0) {
            const ssize_t w = ::send(fd, data, size_t(n), MSG_NOSIGNAL);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            data += w;
            n -= w;
        }
        return true;
    }

    void run()
    {
        std::vector<char> buffer(1 << 16);
        for (;;) {
            std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
            for (const Pair& p : m_pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                qFatal("the round trip relay cannot poll");
            }
            if (fds[0].revents)
                return;
            if (fds[1].revents & POLLIN) {
                const int client = ::accept(m_listen, nullptr, nullptr);
                if (client >= 0) {
                    const int server = connectServer();
                    if (server < 0) {
                        ::close(client);
                    } else {
                        const int one = 1;
                        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                        m_pairs.push_back({client, server});
                    }
                }
            }
            std::vector<Pair> kept;
            const size_t polled = (fds.size() - 2) / 2;
            for (size_t i = 0; i < polled; ++i) {
                Pair p = m_pairs[i];
                bool open = true;
                for (int side = 0; side < 2 && open; ++side) {
                    if (!fds[2 + 2 * i + size_t(side)].revents)
                        continue;
                    const int from = side == 0 ? p.client : p.server;
                    const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0 || !sendAll(side == 0 ? p.server : p.client, buffer.data(), n)) {
                        open = false;
                        break;
                    }
                    if (side == 0 && p.answered)
                        ++m_trips;
                    p.answered = side == 1;
                }
                if (open) {
                    kept.push_back(p);
                } else {
                    ::close(p.client);
                    ::close(p.server);
                }
            }
            // Connections accepted in this turn were not polled yet.
            for (size_t i = polled; i < m_pairs.size(); ++i)
                kept.push_back(m_pairs[i]);
            m_pairs = std::move(kept);
        }
    }

    std::string m_host;
    std::string m_port;
    QString m_address;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::vector<Pair> m_pairs;
    std::atomic<long long> m_trips{0};
    std::thread m_thread;
};
