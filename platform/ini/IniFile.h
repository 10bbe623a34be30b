#pragma once

#include <QString>
#include <QStringList>

// A configuration file read and written the way Windows INI files are: section and key names
// are case-insensitive, values are taken literally (a backslash stays a backslash), blanks
// around names and values are dropped, and a value wholly in matching quotes loses them.
// Writing keeps every other line of the file, comments and unknown sections included.
//
// A byte order mark selects UTF-8 or UTF-16 (either byte order); a file without one is UTF-8
// when it is valid UTF-8, else Windows-1252 (what Notepad saved as "ANSI" on an Estonian
// Windows). Writing keeps the encoding the file had.
class IniFile {
public:
    enum class Encoding { Utf8, Utf8WithBom, Utf16LE, Utf16BE, Windows1252 };

    explicit IniFile(QString path);

    const QString& path() const { return m_path; }
    // The file as it is on disk now; a missing file reads as empty.
    void reload();
    bool exists() const { return m_exists; }
    // Why a file that exists could not be read or decoded; empty when it was. Such a file reads
    // as empty and is never written over.
    const QString& error() const { return m_error; }
    Encoding encoding() const { return m_encoding; }

    bool contains(QStringView section, QStringView key) const;
    QString value(QStringView section, QStringView key, const QString& defaultValue = {}) const;
    // Leading digits with an optional sign; text without them reads 0, a missing key the default.
    int intValue(QStringView section, QStringView key, int defaultValue = 0) const;
    QStringList keys(QStringView section) const;

    void setValue(QStringView section, QStringView key, const QString& value);
    void removeSection(QStringView section);
    // Writes the lines back in the file's encoding; false when the file cannot be written or
    // could not be read. A value that Windows-1252 cannot hold turns such a file into UTF-8.
    bool save() const;

    static int parseInt(QStringView text);

private:
    int findSection(QStringView section) const; // index of its header line, -1 when missing
    int findKey(int sectionLine, QStringView key) const;
    int sectionEnd(int sectionLine) const;

    QString m_path;
    QStringList m_lines;
    bool m_exists = false;
    QString m_error;
    Encoding m_encoding = Encoding::Utf8;
    bool m_crlf = false; // a file written on Windows keeps its line ends
};
