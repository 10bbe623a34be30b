#pragma once

#include <QString>
#include <QStringList>

// A configuration file read and written the way Windows INI files are: section and key names
// are case-insensitive, values are taken literally (a backslash stays a backslash), blanks
// around names and values are dropped, and a value wholly in matching quotes loses them.
// Writing keeps every other line of the file, comments and unknown sections included.
class IniFile {
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }
    // The file as it is on disk now; a missing file reads as empty.
    void reload();
    bool exists() const { return m_exists; }

    bool contains(QStringView section, QStringView key) const;
    QString value(QStringView section, QStringView key, const QString& defaultValue = {}) const;
    // Leading digits with an optional sign; text without them reads 0, a missing key the default.
    int intValue(QStringView section, QStringView key, int defaultValue = 0) const;
    QStringList keys(QStringView section) const;

    void setValue(QStringView section, QStringView key, const QString& value);
    void removeSection(QStringView section);
    // Writes the lines back; false when the file cannot be written.
    bool save() const;

    static int parseInt(QStringView text);

private:
    int findSection(QStringView section) const; // index of its header line, -1 when missing
    int findKey(int sectionLine, QStringView key) const;
    int sectionEnd(int sectionLine) const;

    QString m_path;
    QStringList m_lines;
    bool m_exists = false;
    bool m_crlf = false; // a file written on Windows keeps its line ends
};
