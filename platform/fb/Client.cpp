/*
 * Starts the Firebird client interfaces once and turns error statuses into exceptions with texts
 * for the user. raise reads the status vector into codes, arguments, SQL code, SQLSTATE and
 * operating system error and throws them as a DatabaseError. plainText later picks the Estonian
 * text from those: connectionText first, then privilegeText, the program's own exceptions, a table
 * of known codes, and last a general text with names found in the message. That order decides when
 * an error carries several codes. The destructor of AttachmentCore closes a connection that was
 * not detached by hand.
 */
#include "platform/fb/Client.h"

#include "platform/fb/Win1252.h"

#include <ibase.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <cerrno>
#include <initializer_list>
#include <vector>

namespace fb::detail {

Firebird::IMaster* master()
{
    // Set on the first call and kept for the process; util and the provider in Attachment.cpp are
    // both obtained from it.
    static Firebird::IMaster* m = startEngine();
    return m;
}

Firebird::IUtil* util()
{
    static Firebird::IUtil* u = master()->getUtilInterface();
    return u;
}

namespace {

// A file name arrives as it was given (UTF-8); the engine's other texts in the connection's
// character set.
QString statusText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // An õ in WIN1252 is the byte F5, which UTF-8 does not allow, so such a text fails the first
    // reading and is decoded again. Plain ASCII reads the same either way.
    return utf8.hasError() ? win1252::decode(bytes) : text;
}

// A server sends the operating system's error as its text (in the server's locale, usually
// C); the two a user can mend are known by it.
long osErrorOf(const QByteArray& text)
{
    // Compared as a whole, so any other wording gives 0, which stands for no known error.
    if (text == "No such file or directory")
        return ENOENT;
    if (text == "Permission denied")
        return EACCES;
    return 0;
}

} // namespace

void raise(const Firebird::IStatus* status)
{
    // formatStatus writes every line of the vector; grow the buffer until it fits.
    QByteArray buf(1024, '\0');
    // The size goes 1024, 4096, 16384, 65536. A length short of the end means the text fitted; at
    // 64 KB it is taken even when cut.
    for (;;) {
        const unsigned len = util()->formatStatus(buf.data(), unsigned(buf.size()),
                                                  const_cast<Firebird::IStatus*>(status));
        if (len < unsigned(buf.size()) - 1 || buf.size() >= 64 * 1024) {
            buf.truncate(std::min<qsizetype>(len, buf.size()));
            break;
        }
        buf.resize(buf.size() * 4);
    }
    // The server's messages arrive in the connection's character set.
    const QString message = win1252::decode(buf).trimmed();

    const ISC_STATUS* vector = status->getErrors();
    std::vector<long> codes;
    std::vector<std::pair<long, QString>> arguments;
    long osError = 0;
    // The vector is a row of types, each followed by its value, up to isc_arg_end. A gds entry is
    // an error code, and the strings behind it are its arguments: isc_io_error, "open",
    // "andmed.fdb" is stored as two arguments of isc_io_error. A string before the first code has
    // no owner and is skipped. For the operating system error the first one found counts.
    for (const ISC_STATUS* p = vector; *p != isc_arg_end;) {
        const ISC_STATUS arg = *p++;
        if (arg == isc_arg_end)
            break;
        if (arg == isc_arg_gds)
            codes.push_back(long(*p));
        else if ((arg == isc_arg_string || arg == isc_arg_cstring) && !codes.empty())
            arguments.emplace_back(codes.back(),
                                   statusText(arg == isc_arg_cstring
                                                  ? QByteArray(reinterpret_cast<const char*>(p[1]), int(p[0]))
                                                  : QByteArray(reinterpret_cast<const char*>(p[0]))));
        else if (arg == isc_arg_unix && osError == 0)
            osError = long(*p);
        else if (arg == isc_arg_interpreted && osError == 0)
            osError = osErrorOf(QByteArray(reinterpret_cast<const char*>(p[0])));
        // A cstring takes two places, length and pointer; the other types take one. A wrong step
        // would read a value as a type.
        p += (arg == isc_arg_cstring) ? 2 : 1;
    }
    // Five characters and the closing zero.
    char state[6] = {};
    fb_sqlstate(state, vector);
    const int sqlCode = int(isc_sqlcode(vector));
    throw DatabaseError(message, sqlCode, QString::fromLatin1(state, 5), std::move(codes), std::move(arguments),
                        osError);
}

} // namespace fb::detail

namespace fb {

namespace {

QString coded(const QString& text, long code)
{
    return text + QStringLiteral(" (Andmebaasi veakood %1.)").arg(code);
}

} // namespace

// Signing in and reaching the database: what the user can check, with the file or host the
// engine named. Empty for any other error.
QString DatabaseError::connectionText() const
{
    // Gives the first code in the caller's list that the error has, so that the text can show it;
    // 0 means none.
    auto first = [this](std::initializer_list<long> codes) -> long {
        for (long code : codes)
            if (hasCode(code))
                return code;
        return 0;
    };
    // Takes the last argument and puts a blank in front, so that a template like faili%1 reads
    // well with a name and without one.
    auto named = [](const QStringList& texts) {
        return texts.isEmpty() ? QString() : QStringLiteral(" %1").arg(texts.constLast());
    };
    if (hasCode(isc_login))
        return coded(QStringLiteral("Vale kasutajanimi või parool (seaded ISC_USER ja ISC_PASSWORD)."), isc_login);
    // Lost after it was made: the server stopped, the connection was closed, the network failed.
    if (const long code
        = first({isc_att_shutdown, isc_net_read_err, isc_net_write_err, isc_conn_lost, isc_lost_db_connection}))
        return coded(QStringLiteral("Ühendus andmebaasiga katkes: server peatati, ühendus suleti või võrk katkes."),
                     code);
    if (const long code = first({isc_shutdown, isc_shutinprog}))
        return coded(QStringLiteral("Andmebaas%1 on hoolduseks suletud; proovige hiljem uuesti.")
                         .arg(named(argumentsOf(isc_shutdown))),
                     code);
    if (const long code
        = first({isc_network_error, isc_net_connect_err, isc_net_lookup_err, isc_net_connect_listen_err}))
        return coded(QStringLiteral("Andmebaasi serveriga%1 ei saa ühendust: kontrollige, kas server töötab ja kas "
                                    "kelvo.ini nimetab õige serveri ja pordi.")
                         .arg(named(argumentsOf(isc_network_error))),
                     code);
    if (hasCode(isc_unavailable))
        return coded(
            QStringLiteral("Andmebaas ei ole kättesaadav: serverit ei ole või andmebaasimootor ei käivitunud."),
            isc_unavailable);
    if (const long code = first({isc_io_error, isc_io_write_err, isc_io_create_err})) {
        // isc_io_error names the operation and then the file.
        const QString file = named(argumentsOf(isc_io_error));
        // m_osError was picked up in raise; when it is none of the values tested here, the general
        // text below lists what to check.
        if (m_osError == ENOENT)
            return coded(QStringLiteral("Andmebaasi faili%1 ei ole: kontrollige faili asukohta.").arg(file), code);
        if (m_osError == EACCES || m_osError == EPERM)
            return coded(
                QStringLiteral("Andmebaasi failile%1 puudub juurdepääs: kontrollige faili ja kausta õigusi.").arg(file),
                code);
        return coded(
            QStringLiteral("Andmebaasi faili%1 ei saa avada, lugeda või kirjutada: kontrollige faili asukohta, "
                           "õigusi ja vaba ruumi kettal.")
                .arg(file),
            code);
    }
    if (hasCode(isc_max_att_exceeded))
        return coded(QStringLiteral("Andmebaasi ühenduste arv on täis."), isc_max_att_exceeded);
    return QString();
}

// A privilege the signed-in user's role lacks: what was refused and on which object.
QString DatabaseError::privilegeText() const
{
    if (!hasCode(isc_no_priv))
        return QString();
    // The engine names the access, the kind of object and the object.
    const QStringList args = argumentsOf(isc_no_priv);
    static const std::pair<const char*, const char*> accesses[] = {
        {"SELECT", "lugeda"},     {"INSERT", "lisada"},      {"UPDATE", "muuta"},   {"DELETE", "kustutada"},
        {"EXECUTE", "käivitada"}, {"REFERENCES", "viidata"}, {"USAGE", "kasutada"}, {"CREATE", "luua"},
        {"ALTER", "muuta"},       {"DROP", "kustutada"},
    };
    // Stays for an access that is not in the table.
    QString what = QStringLiteral("seda teha");
    if (!args.isEmpty())
        for (const auto& [access, words] : accesses)
            if (args.at(0).compare(QLatin1String(access), Qt::CaseInsensitive) == 0)
                what = QString::fromUtf8(words);
    QString where;
    // The object is named when all three arguments came: SELECT, TABLE, KLIENT gives "Teil ei ole
    // õigust lugeda (tabel KLIENT)."
    if (args.size() >= 3) {
        const QString kind = args.at(1).toUpper();
        const QString object = args.at(2);
        if (kind == u"TABLE" || kind == u"VIEW")
            where = QStringLiteral(" (tabel %1)").arg(object);
        else if (kind == u"PROCEDURE")
            where = QStringLiteral(" (protseduur %1)").arg(object);
        else if (kind == u"COLUMN")
            where = QStringLiteral(" (veerg %1)").arg(object);
        else
            where = QStringLiteral(" (%1)").arg(object);
    }
    return coded(QStringLiteral("Teil ei ole õigust %1%2.").arg(what, where), isc_no_priv);
}

QString DatabaseError::plainText() const
{
    struct Case {
        std::initializer_list<long> codes;
        const char* text;
    };
    // Searched from the top, so the order matters where the engine sends a general code with a
    // precise one: a text that is too long comes as isc_arith_except together with
    // isc_string_truncation, and has to meet the truncation row first.
    static const Case cases[] = {
        {{isc_string_truncation}, "Tekst on pikem, kui andmebaasi veerg mahutab."},
        {{isc_numeric_out_of_range, isc_arith_except}, "Arv on suurem, kui andmebaasi veerg mahutab."},
        {{isc_date_range_exceeded}, "Kuupäev on väljaspool lubatud vahemikku."},
        {{isc_transliteration_failed, isc_malformed_string},
         "Tekstis on märk, mida andmebaas (Windows-1252) ei saa salvestada."},
        {{isc_foreign_key}, "Rida viitab andmetele, mida ei ole, või sellele viitavad veel teised andmed."},
        {{isc_unique_key_violation, isc_no_dup}, "Sellise võtmega rida on juba olemas."},
        {{isc_check_constraint, isc_not_valid}, "Väärtus ei vasta andmebaasi reeglile."},
        {{isc_lock_conflict, isc_deadlock, isc_update_conflict, isc_lock_timeout},
         "Teine töökoht muudab praegu samu andmeid. Proovige hiljem uuesti."},
        {{isc_read_only_database}, "Andmebaas on ainult lugemiseks."},
        {{isc_db_corrupt, isc_bad_db_format, isc_wrong_ods}, "Andmebaasi fail on vigane või teise versiooni oma."},
    };
    if (QString text = connectionText(); !text.isEmpty())
        return text;
    if (QString text = privilegeText(); !text.isEmpty())
        return text;
    // A refusal of the program's own procedures and triggers: their words are the program's.
    if (hasCode(isc_except)) {
        // The message has the exception's number, name and words on lines of their own: "exception
        // 7", "-E_ARVE", "-Arve on suletud" gives "Arve on suletud". The words are returned
        // without a code. When the lines do not have this shape, the search goes on below.
        const QStringList lines = message().split(u'\n');
        for (qsizetype i = 0; i + 2 < lines.size(); ++i)
            if (lines[i].startsWith(QLatin1String("exception ")) && lines[i + 2].startsWith(u'-'))
                return lines[i + 2].mid(1).trimmed();
    }
    for (const Case& c : cases)
        for (long code : c.codes)
            if (hasCode(code))
                return coded(QString::fromUtf8(c.text), code);
    // The names of the tables, procedures and keys the engine named tell a support person where
    // to look; they are the database's words, not English.
    QStringList names;
    // Three forms count as a name: capitals with at least one underscore, a quoted word in
    // capitals, and a word in capitals alone on a line behind a dash. In FOREIGN KEY constraint
    // "FK_ARVE" on table "ARVE" it finds FK_ARVE and ARVE; FOREIGN and KEY have no underscore and
    // are passed over.
    static const QRegularExpression name(
        QStringLiteral(R"re(\b[A-Z][A-Z0-9$]*(?:_[A-Z0-9$]+)+\b|"([A-Z][A-Z0-9_$]*)"|^-([A-Z][A-Z0-9_$]*)$)re"),
        QRegularExpression::MultilineOption);
    for (auto it = name.globalMatch(message()); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The groups hold the name without its quotes or dash; a bare name fills neither group, so
        // the whole match is used.
        const QString n = !m.captured(1).isEmpty()   ? m.captured(1)
                          : !m.captured(2).isEmpty() ? m.captured(2)
                                                     : m.captured(0);
        if (!names.contains(n))
            names << n;
    }
    return QStringLiteral("Andmebaas keeldus toimingust%1. (Andmebaasi veakood %2, SQLSTATE %3.)")
        .arg(names.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(names.join(QStringLiteral(", "))))
        .arg(errorCode())
        .arg(m_sqlState.isEmpty() ? QStringLiteral("-") : m_sqlState);
}

bool DatabaseError::isLoginRefused() const
{
    return hasCode(isc_login);
}

bool DatabaseError::isConflict() const
{
    // Wider than the lock row in plainText: a duplicate key counts as a conflict here too, though
    // its text is a different one.
    for (long code : {isc_lock_conflict, isc_deadlock, isc_update_conflict, isc_lock_timeout,
                      isc_unique_key_violation, isc_no_dup})
        if (hasCode(code))
            return true;
    return false;
}

} // namespace fb

namespace fb::detail {

AttachmentCore::~AttachmentCore()
{
    // Already empty after an explicit detach or drop.
    if (!att)
        return;
    // A destructor must not throw, so a failed detach is caught and the interface is just
    // released. After a successful one the engine has released it itself, so it is not released
    // again.
    try {
        call([&](ThrowStatusWrapper* s) { att->detach(s); });
        att = nullptr;
    } catch (const Error&) {
        att->release();
    }
}

} // namespace fb::detail
