#pragma once
// What the commands of kelvo-admin share.

#include <QStringList>

#include <memory>
#include <stdexcept>

class TDModul;

namespace admin {

// What a command accepts: options followed by a value, flags, and how many plain words.
struct Syntax {
    QStringList valueOptions = {};
    QStringList flags = {};
    int minWords = 0;
    int maxWords = 0;
    // Value options that may be given more than once ("--institution 1 --institution 2").
    QStringList repeatable = {};
};

// The options given, each at most once, and the words that are no option.
struct Options {
    QStringList words;
    QStringList names;
    QStringList values;
    QString value(const QString& name) const;
    // Every value of a repeatable option, in the order given.
    QStringList all(const QString& name) const;
    bool has(const QString& name) const { return names.contains(name); }
};
// Throws UsageError on an unknown or repeated option, an option without its value and a word too
// many or too few.
Options parseOptions(const QStringList& args, const Syntax& syntax);

// The id of "--institution ID": digits, above 0; UsageError otherwise.
int institutionOf(const Options& options);
// The same for one value.
int institutionId(const QString& text);

// The options every month job takes.
extern const QStringList kMonthOptions;

// The data module on ./kelvo.ini, as the program opens it, with the schema brought up to date
// and the institution and month of "--institution ID --month YYYY-MM" selected. Throws UsageError
// for a malformed or missing value, and the message when the rest fails.
std::unique_ptr<TDModul> openModule(const Options& options);
// The same for a job of the institution that takes no month: the current month is selected.
std::unique_ptr<TDModul> openInstitution(const Options& options);

// The data module on ./kelvo.ini with the schema brought up to date, no selection made.
std::unique_ptr<TDModul> openDatabase();

// Wrong arguments: the reason, then the usage text, exit status 2.
class UsageError : public std::exception {
public:
    explicit UsageError(QString reason = {})
        : m_reason(std::move(reason))
    {
    }
    const QString& reason() const { return m_reason; }
    const char* what() const noexcept override { return "usage"; }

private:
    QString m_reason;
};

// What kelvo-admin prints. Every field put into a line (a stored name, a file name, a bank
// statement's text) goes through field(): its control characters become spaces, so that it can
// neither end the line nor move the terminal's cursor. printOut and printErr keep the line feeds
// of the text they are given.
QString field(const QString& text);
// A file given on the command line, read whole before the database is touched, so that a wrong
// one changes nothing; one that is missing or cannot be read is refused in words (fb::Error).
QByteArray readWholeFile(const QString& path);
void printOut(const QString& text);
void printErr(const QString& text);

} // namespace admin

// The commands; each returns the exit status.
int createDbCommand(const QStringList& args);
int upgradeCommand(const QStringList& args);
int openingBalanceCommand(const QStringList& args);
int generateDaysCommand(const QStringList& args);
int calculateCommand(const QStringList& args);
int reportCommand(const QStringList& args);
int stocktakeCommand(const QStringList& args);
int foodstuffsCommand(const QStringList& args);
int backupCommand(const QStringList& args);
int restoreCommand(const QStringList& args);
int statementsCommand(const QStringList& args);
int importBankCommand(const QStringList& args);
int importInvoicesCommand(const QStringList& args);
int mapItemsCommand(const QStringList& args);
int institutionCommand(const QStringList& args);
int institutionsCommand(const QStringList& args);
int monthsCommand(const QStringList& args);
int closeMonthCommand(const QStringList& args);
int reopenMonthCommand(const QStringList& args);
int orphanLinesCommand(const QStringList& args);
int reconcileCommand(const QStringList& args);
int userCommand(const QStringList& args);
int journalCommand(const QStringList& args);
