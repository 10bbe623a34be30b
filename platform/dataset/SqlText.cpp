/*
 * Finds clauses in a SELECT without a full parser and inserts text at the offsets found.
 * topLevelWords turns the statement into words with their positions, findWord and tailStart look
 * for keywords among them, and the public functions build on that. Positions refer to the unedited
 * text, so edits are made in an order that keeps the offsets still needed valid.
 */
#include "platform/dataset/SqlText.h"

#include <QStringList>

#include <vector>

namespace sqltext {
namespace {

// pos counts from the start of the statement, at the opening quote for a quoted name; upper leaves
// the quotes out.
struct Word {
    qsizetype pos;
    QString upper;
};

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// The words of the text at parenthesis depth 0, outside quotes and comments.
std::vector<Word> topLevelWords(const QString& s)
{
    std::vector<Word> words;
    int depth = 0;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n && !(s[j] == c && !(j + 1 < n && s[j + 1] == c)))
                j += (s[j] == c) ? 2 : 1;
            if (c == u'"' && depth == 0)
                words.push_back({i, s.mid(i + 1, j - i - 1).toUpper()});
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            const qsizetype j = s.indexOf(u'\n', i);
            i = j < 0 ? n : j;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype j = s.indexOf(QStringLiteral("*/"), i + 2);
            i = j < 0 ? n : j + 2;
        } else if (c == u'(') {
            ++depth;
            ++i;
        } else if (c == u')') {
            --depth;
            ++i;
        } else if (isWordChar(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(s[j]))
                ++j;
            // Words inside parentheses are dropped, so the FROM of a subquery or of EXTRACT(YEAR
            // FROM D) is not taken for the main one.
            if (depth == 0)
                words.push_back({i, s.mid(i, j - i).toUpper()});
            i = j;
        } else {
            // The star and the comma count as words because addColumn and mainTable test for them;
            // a full stop does not, so K.NIMI gives two words.
            if (depth == 0 && (c == u'*' || c == u','))
                words.push_back({i, QString(c)});
            ++i;
        }
    }
    return words;
}

int findWord(const std::vector<Word>& words, const QString& upper, int from = 0)
{
    for (int i = from; i < int(words.size()); ++i)
        if (words[i].upper == upper)
            return i;
    return -1;
}

// Where the clauses that follow WHERE begin; the end of the text when there is none.
qsizetype tailStart(const QString& sql, const std::vector<Word>& words, int from)
{
    for (int i = from; i < int(words.size()); ++i) {
        const QString& w = words[i].upper;
        const bool two = i + 1 < int(words.size());
        if ((w == QLatin1String("ORDER") || w == QLatin1String("GROUP")) && two && words[i + 1].upper == QLatin1String("BY"))
            return words[i].pos;
        if (w == QLatin1String("FOR") && two && words[i + 1].upper == QLatin1String("UPDATE"))
            return words[i].pos;
        if (w == QLatin1String("PLAN") || w == QLatin1String("ROWS") || w == QLatin1String("HAVING") ||
            w == QLatin1String("UNION") || w == QLatin1String("WITH"))
            return words[i].pos;
    }
    return sql.size();
}

} // namespace

TableRef mainTable(const QString& sql)
{
    const auto words = topLevelWords(sql);
    const int from = findWord(words, QStringLiteral("FROM"));
    if (from < 0 || from + 1 >= int(words.size()))
        return {};
    TableRef ref;
    ref.table = words[from + 1].upper;
    ref.alias = ref.table;
    // A word that can follow a table without an alias must not be read as one: in "from KLIENT k
    // where" the alias is K, in "from KLIENT where" it stays KLIENT.
    static const QStringList notAlias = {"WHERE", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "ORDER", "GROUP",
                                         "FOR", "PLAN", "ROWS", "UNION", "ON", "HAVING", "NATURAL", "CROSS", ","};
    int next = from + 2;
    if (next < int(words.size()) && words[next].upper == QLatin1String("AS"))
        ++next;
    if (next < int(words.size()) && !notAlias.contains(words[next].upper))
        ref.alias = words[next].upper;
    return ref;
}

QString addCondition(const QString& sql, const QString& condition)
{
    const auto words = topLevelWords(sql);
    const int where = findWord(words, QStringLiteral("WHERE"));
    QString out = sql;
    if (where >= 0) {
        const qsizetype start = words[where].pos + 5;
        const qsizetype end = tailStart(sql, words, where + 1);
        const QString existing = sql.mid(start, end - start).trimmed();
        // The old condition is bracketed so that an OR in it stays together: a = 1 or b = 2 with c
        // = 3 gives (a = 1 or b = 2) and c = 3. Both texts go in with one arg call, so a %2 inside
        // a LIKE pattern is not replaced.
        out.replace(start, end - start, QStringLiteral(" (%1) and %2 ").arg(existing, condition));
        return out;
    }
    const int from = findWord(words, QStringLiteral("FROM"));
    // Looking from behind FROM keeps the leading WITH of a common table expression from being
    // taken for the tail.
    const qsizetype at = tailStart(sql, words, from < 0 ? 0 : from + 1);
    out.insert(at, QStringLiteral(" where %1 ").arg(condition));
    return out;
}

QString addColumn(const QString& sql, const QString& expression)
{
    const auto words = topLevelWords(sql);
    const int from = findWord(words, QStringLiteral("FROM"));
    if (from < 0)
        return sql;
    QString out = sql;
    // The insertion lies behind the select list, so the offset of the star used below does not
    // move.
    out.insert(words[from].pos, QStringLiteral(", %1 ").arg(expression));
    // A lone "*" may not be followed by more columns.
    const int select = findWord(words, QStringLiteral("SELECT"));
    // A bare star gives the words SELECT, *, FROM; K.* has one word more and is left alone.
    // "select * from T" with X becomes "select T.* , X from T".
    if (select >= 0 && from == select + 2 && words[select + 1].upper == QLatin1String("*"))
        out.replace(words[select + 1].pos, 1, mainTable(sql).alias + QStringLiteral(".*"));
    return out;
}

} // namespace sqltext
