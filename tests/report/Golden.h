#pragma once

// Golden text renderings of laid-out reports, kept under tests/report/golden/. A difference is
// written next to the test binary as <name>.actual.txt for diffing; with KELVO_UPDATE_GOLDEN=1
// the golden file is rewritten instead (review the diff before committing it).

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QStringList>

namespace reporttest {

inline bool matchesGolden(const QString& dir, const QString& name, const QString& actual, QString* message)
{
    const QString path = dir + u'/' + name + QStringLiteral(".txt");
    if (qEnvironmentVariableIntValue("KELVO_UPDATE_GOLDEN") == 1) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(actual.toUtf8()) < 0) {
            *message = QStringLiteral("cannot write ") + path;
            return false;
        }
        return true;
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        *message = QStringLiteral("missing ") + path + QStringLiteral(" (KELVO_UPDATE_GOLDEN=1 writes it)");
        return false;
    }
    const QString expected = QString::fromUtf8(in.readAll());
    if (expected == actual)
        return true;

    const QString actualPath = QCoreApplication::applicationDirPath() + u'/' + name + QStringLiteral(".actual.txt");
    QFile out(actualPath);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(actual.toUtf8());
    const QStringList e = expected.split(u'\n'), a = actual.split(u'\n');
    qsizetype line = 0;
    while (line < e.size() && line < a.size() && e[line] == a[line])
        ++line;
    *message = QStringLiteral("%1 differs at line %2:\n  expected: %3\n  actual:   %4\n(all of it in %5)")
                   .arg(path)
                   .arg(line + 1)
                   .arg(line < e.size() ? e[line] : QStringLiteral("<end>"), line < a.size() ? a[line] : QStringLiteral("<end>"),
                        actualPath);
    return false;
}

} // namespace reporttest
