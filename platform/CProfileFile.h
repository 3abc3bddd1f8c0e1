#pragma once
// An INI file of our own (the application profile, schema.ini): keeps entry order and ignores
// the letter case of section and entry names (QSettings does neither). Several programs may
// share one file: every change re-reads the file under a lock, changes only what it was asked
// to and replaces the file atomically (a new file beside it, flushed, then renamed over it).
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

    const QString& Path() const { return m_path; }
    bool IsReadOnly() const { return m_readOnly; }

    // Reads see what another program wrote since (the file is read again when it changed).
    // A value keeps the blanks and tabs around it that it was written with.
    QString Value(const QString& section, const QString& entry, bool* found = nullptr) const;
    QStringList Entries(const QString& section) const;
    QStringList Sections() const;

    // Each answers false, and changes nothing, when the names or the value cannot be stored
    // (line breaks, characters outside the 8-bit set, '=' in a name) or the file cannot be
    // written.
    bool SetValue(const QString& section, const QString& entry, const QString& value);
    // False as well when there is no such entry.
    bool RemoveEntry(const QString& section, const QString& entry);
    // A section that is not there is already removed.
    bool RemoveSection(const QString& section);

    // Several changes written as one replacement of the file, or none of them.
    class Batch {
    public:
        explicit Batch(CProfileFile& profile) : m_profile(profile) {}
        void SetValue(const QString& section, const QString& entry, const QString& value);
        void RemoveEntry(const QString& section, const QString& entry);
        void RemoveSection(const QString& section);
        // False, and the file left as it was, when a change cannot be stored or the file
        // cannot be written.
        bool Commit();

    private:
        friend class CProfileFile;
        enum class Op { Set, RemoveEntry, RemoveSection };
        struct Change {
            Op op;
            QString section, entry, value;
        };
        CProfileFile& m_profile;
        std::vector<Change> m_changes;
        bool m_refused = false;
    };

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
    // What identifies the file's current version: a write replaces the file by a new one.
    struct Stamp {
        bool exists = false;
        quint64 device = 0, inode = 0;
        qint64 size = 0, modified = 0;
        bool operator==(const Stamp&) const = default;
    };
    Section* FindSection(const QString& name);
    const Section* FindSection(const QString& name) const;
    bool Apply(const Batch::Change& change); // false when it changed nothing
    // False when the changes cannot be written; `changed` tells whether any did anything.
    bool Update(const std::vector<Batch::Change>& changes, bool* changed);
    void Refresh() const;

    QString m_path;
    mutable std::vector<Section> m_sections;
    mutable Stamp m_stamp;
    bool m_readOnly = false;
};
