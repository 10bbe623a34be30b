#pragma once
// The printing and verdicts of the checking benchmarks: a figure a line, PASS or MISS against
// its target, WRONG for a result that is not what the job must give; any of the last two fails
// the run (benchFailed).

#include "platform/messages/Messages.h"

#include <QString>
#include <QTextStream>

inline QTextStream out(stdout);
inline bool benchFailed = false;

inline void line(const QString& what, double ms, const QString& target)
{
    out << QStringLiteral("  %1 %2 ms   (%3)\n").arg(what, -44).arg(ms, 9, 'f', 1).arg(target);
    out.flush();
}

// 2000 as "2,000", as the other benchmarks write their counts.
inline QString count(int n)
{
    return n < 1000 ? QString::number(n) : QStringLiteral("%1,%2").arg(n / 1000).arg(n % 1000, 3, 10, QChar(u'0'));
}

inline QString verdict(bool pass)
{
    if (!pass)
        benchFailed = true;
    return pass ? QStringLiteral("PASS") : QStringLiteral("MISS");
}

inline void wrong(const QString& what)
{
    out << QStringLiteral("  WRONG: %1\n").arg(what);
    out.flush();
    benchFailed = true;
}

// Every question is answered Yes; errors are printed and fail the run.
class YesPresenter : public MessagePresenter {
public:
    YesPresenter() { setMessagePresenter(this); }
    ~YesPresenter() override { setMessagePresenter(nullptr); }
    void error(const QString& text) override { wrong(QStringLiteral("error box: %1").arg(text)); }
    int ask(int, const QString&) override { return mrYes; }
    void standardError(const QString& text) override { error(text); }
};
