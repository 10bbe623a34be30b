#pragma once
// What the commands of kelvo-admin share.

#include <QStringList>

#include <memory>

class TDModul;

namespace admin {

// The options of a command as "--name value" pairs and the words that are no option.
struct Options {
    QStringList words;
    QStringList names;
    QStringList values;
    QString value(const QString& name) const;
    bool has(const QString& name) const { return names.contains(name); }
};
Options parseOptions(const QStringList& args, const QStringList& flags = {});

// The data module on ./kelvo.ini, as the program opens it, with the schema brought up to date
// and the institution and month of "--institution ID --month YYYY-MM" selected. Throws with the
// message when any of it fails.
std::unique_ptr<TDModul> openModule(const Options& options);
// The data module on ./kelvo.ini with the schema brought up to date, no selection made.
std::unique_ptr<TDModul> openDatabase();

class UsageError : public std::exception {
};

} // namespace admin

// The commands; each returns the exit status.
int createDbCommand(const QStringList& args);
int upgradeCommand(const QStringList& args);
int openingBalanceCommand(const QStringList& args);
int generateDaysCommand(const QStringList& args);
int calculateCommand(const QStringList& args);
int reportCommand(const QStringList& args);
int institutionsCommand(const QStringList& args);
int monthsCommand(const QStringList& args);
