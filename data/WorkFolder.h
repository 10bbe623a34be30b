#pragma once
// Where the program works: the folder whose kelvo.ini and data/ it uses. One rule for every way
// it is started, decided from facts gathered first so that the rule itself is plain to test.

#include <QString>

struct WorkFolderFacts {
    bool userFolderAsked = false; // started with --user-folder (the desktop entry does)
    QString current;              // the working directory it was started in
    bool currentHasIni = false;   // current/kelvo.ini exists
    bool currentHasDatabase = false; // current/data/kelvo.gdb, the default database, exists
    QString userData;             // the user's data directory for the program
};

struct WorkFolderChoice {
    QString folder;
    bool userFolder = false; // the per-user folder: made ready (kelvo.ini, sample database) when missing
};

// A folder holding kelvo.ini, or the default database, is used as it is, unless the per-user
// folder is asked for. Any other start works in the per-user folder: a folder without either has
// nothing to open, and is not filled unasked (it may be the home folder, or one not writable).
WorkFolderChoice chooseWorkFolder(const WorkFolderFacts& facts);

// The facts of this process: the working directory, and the user's data directory for the
// program, XDG_DATA_HOME/kelvo (~/.local/share/kelvo by default), named so whatever the
// application name of the process.
WorkFolderFacts gatherWorkFolderFacts(bool userFolderAsked);

// Makes the per-user folder ready: the folder and data/, a kelvo.ini naming data/kelvo.gdb, and
// that database with the sample data, each only when missing (and the database only while
// kelvo.ini names it). Returns true when the database was
// created now (the first start); throws fb::Error with the reason when anything fails.
bool prepareUserFolder(const QString& folder);
