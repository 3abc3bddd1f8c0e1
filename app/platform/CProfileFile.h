#pragma once
// The application's profile: an INI file of our own that keeps entry order and ignores the
// letter case of section and entry names (QSettings does neither).
#include <QString>
#include <QStringList>
#include <vector>

class CProfileFile {
public:
    explicit CProfileFile(QString path = QString());

    // Reads the file; a missing file is an empty profile. Answers false when the file exists
    // but cannot be read or is unreasonably large; the profile is then kept read-only so that
    // nothing the user had is overwritten.
    bool Load();
    bool Save() const;

    const QString& Path() const { return m_path; }
    bool IsReadOnly() const { return m_readOnly; }

    // Value of an entry; empty when the entry or the section is absent.
    QString Value(const QString& section, const QString& entry, bool* found = nullptr) const;
    // Writes the entry (replacing the first one of that name) and saves the file at once.
    // Answers false when the text holds characters outside Latin-1 or the file cannot be written.
    bool SetValue(const QString& section, const QString& entry, const QString& value);
    bool RemoveEntry(const QString& section, const QString& entry);
    QStringList Entries(const QString& section) const;
    QStringList Sections() const;

    // Parsing and writing without the file, for the reader's own checks.
    void Parse(const QByteArray& text);
    QByteArray Serialize() const;

    // The one profile of the program; its path is chosen at start-up (tests point it elsewhere).
    static CProfileFile& Application();
    static void SetApplicationPath(const QString& path);
    static QString DefaultApplicationPath();

    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

private:
    struct Line {
        QString key;   // empty for a line kept as it was (comment, stray text)
        QString value; // the raw line for kept lines
        bool raw = false;
    };
    struct Section {
        QString name;
        bool headerless = false; // lines before the first section header
        std::vector<Line> lines;
    };
    Section* FindSection(const QString& name);
    const Section* FindSection(const QString& name) const;

    QString m_path;
    std::vector<Section> m_sections;
    bool m_readOnly = false;
};
