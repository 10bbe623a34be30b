/*
 * Asks for a password with the echo off and lets a leading --user sign the whole process in.
 * signInFromArguments cuts the two words off the argument list, asks through askSecret and puts
 * name and password into the process environment, so it has to run before the first database
 * connection is opened.
 */
#include "tools/kelvo-admin/Terminal.h"

#include "tools/kelvo-admin/Admin.h"

#include <QStringList>

#include <cstdio>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace admin {

QString askSecret(const QString& prompt)
{
    if (!isatty(STDIN_FILENO))
        throw TerminalError(QStringLiteral("Parooli ei saa küsida: sisend ei ole terminal. Andke kasutaja ja parool "
                                           "muutujates ISC_USER ja ISC_PASSWORD."));
    termios old{};
    if (tcgetattr(STDIN_FILENO, &old) != 0)
        throw TerminalError(QStringLiteral("Parooli ei saa küsida: terminali ei saa seadistada."));
    termios silent = old;
    silent.c_lflag &= ~tcflag_t(ECHO);
    // With ECHO off, ECHONL still shows the line feed of the Enter key, so the next output starts
    // on a line of its own.
    silent.c_lflag |= ECHONL;
    printErr(prompt);
    std::fflush(stderr);
    // TCSAFLUSH drops what was typed before the echo went off.
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent) != 0)
        throw TerminalError(QStringLiteral("Parooli ei saa küsida: terminali kaja ei saa välja lülitada."));
    std::string line;
    bool ended = false;
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
        if (c == '\n') {
            ended = true;
            break;
        }
        line.push_back(char(c));
    }
    // Restored before the checks below, so that a throw cannot leave the terminal without echo.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    if (!ended && line.empty())
        throw TerminalError(QStringLiteral("Parooli ei saa küsida: terminali sisend lõppes."));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

void signInFromArguments(QStringList& args)
{
    if (args.isEmpty() || args.constFirst() != QLatin1String("--user"))
        return;
    // "--user --help" is refused here: the next option is not taken for a name.
    if (args.size() < 2 || args.at(1).trimmed().isEmpty() || args.at(1).startsWith(QLatin1String("--")))
        throw UsageError(QStringLiteral("Võti --user vajab kasutajanime."));
    const QString user = args.at(1).trimmed();
    args.remove(0, 2);
    const QString password = askSecret(QStringLiteral("Kasutaja %1 parool: ").arg(user));
    qputenv("ISC_USER", user.toUtf8());
    qputenv("ISC_PASSWORD", password.toUtf8());
}

} // namespace admin
