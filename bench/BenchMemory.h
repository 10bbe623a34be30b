#pragma once
// Peak memory of the benchmark's own process, from /proc (Linux).

#include <QByteArray>
#include <QFile>

// The process's peak resident memory so far, in MB.
inline double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& l : status.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').constFirst().toDouble() / 1024;
    return -1;
}

// Starts the peak over from what the process holds now: making the database is not counted.
inline void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        qFatal("cannot reset the peak memory");
}
