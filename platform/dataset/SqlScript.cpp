/*
 * Cuts an SQL script into statements and executes them one after another on a transaction.
 * splitScript walks the text once, jumping over quotes and comments, and handles SET TERM itself,
 * so that command does not appear in its result. runScript takes the finished list, asks controlOf
 * about each statement, and either ends the transaction or sends the text to the attachment.
 */
#include "platform/dataset/SqlScript.h"

#include "platform/fb/Transaction.h"

#include <QRegularExpression>

namespace {

// Skips a quoted literal or a comment starting at i; returns the index after it, or i.
qsizetype skipQuotedOrComment(const QString& s, qsizetype i)
{
    const qsizetype n = s.size();
    const QChar c = s[i];
    if (c == u'\'' || c == u'"') {
        qsizetype j = i + 1;
        // A doubled quote is part of the text: in 'it''s' the scan steps over both middle quotes
        // and ends after the last one. Text without a closing quote runs to the end.
        while (j < n) {
            if (s[j] == c) {
                if (j + 1 < n && s[j + 1] == c) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
        // The line break is left for the caller, which sees it as a blank. The result is still
        // past i, so callers can read an unchanged index as nothing skipped.
        const qsizetype j = s.indexOf(u'\n', i);
        return j < 0 ? n : j;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
        const qsizetype j = s.indexOf(QStringLiteral("*/"), i + 2);
        return j < 0 ? n : j + 2;
    }
    return i;
}

// True when the statement holds nothing but blanks and comments.
bool isBlank(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size()) {
        if (s[i].isSpace()) {
            ++i;
            continue;
        }
        const qsizetype j = skipQuotedOrComment(s, i);
        // A quoted literal is content, though the helper can skip it.
        if (j == i || s[i] == u'\'' || s[i] == u'"')
            return false;
        i = j;
    }
    return true;
}

// Comments inside or after the statement stay in its text.
QString withoutLeadingComments(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size()) {
        if (s[i].isSpace()) {
            ++i;
            continue;
        }
        if (s[i] == u'\'' || s[i] == u'"')
            break;
        const qsizetype j = skipQuotedOrComment(s, i);
        if (j == i)
            break;
        i = j;
    }
    return s.mid(i).trimmed();
}

} // namespace

std::vector<ScriptStatement> splitScript(const QString& script)
{
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    std::vector<ScriptStatement> out;
    QString terminator = QStringLiteral(";");
    auto lineAt = [&](qsizetype pos) { return int(QStringView(script).left(pos).count(u'\n')) + 1; };
    auto take = [&](qsizetype from, qsizetype to) {
        const QString text = script.mid(from, to - from);
        if (isBlank(text))
            return;
        const QString sql = withoutLeadingComments(text);
        const auto m = setTerm.match(sql);
        if (m.hasMatch()) {
            // With ; in force, "SET TERM ^ ;" is cut to "SET TERM ^", so the one captured word is
            // the new terminator and the old one is already gone.
            terminator = m.captured(1);
            return;
        }
        out.push_back({sql, lineAt(script.indexOf(sql, from))});
    };
    const qsizetype n = script.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype j = skipQuotedOrComment(script, i);
        if (j != i) {
            i = j;
            continue;
        }
        if (QStringView(script).mid(i).startsWith(terminator)) {
            const qsizetype end = i;
            // The index moves by the old terminator's length before take runs, because take may
            // replace the terminator.
            i += terminator.size();
            take(start, end);
            start = i;
            continue;
        }
        ++i;
    }
    // The last statement needs no terminator.
    take(start, n);
    return out;
}

ScriptControl controlOf(const QString& sql)
{
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rollback(QStringLiteral("^ROLLBACK(\\s+WORK)?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (commit.match(sql).hasMatch())
        return ScriptControl::Commit;
    if (rollback.match(sql).hasMatch())
        return ScriptControl::Rollback;
    return ScriptControl::None;
}

void runScript(fb::Transaction& transaction, const QString& script, const ScriptOptions& options)
{
    fb::Attachment attachment = transaction.attachment();
    // The whole script is split before the first statement runs.
    for (const ScriptStatement& st : splitScript(script)) {
        switch (controlOf(st.sql)) {
        case ScriptControl::Commit:
            transaction.commit();
            continue;
        case ScriptControl::Rollback:
            transaction.rollback();
            continue;
        case ScriptControl::None:
            break;
        }
        attachment.executeImmediate(transaction, st.sql);
        if (options.commitEach)
            transaction.commit();
    }
}
