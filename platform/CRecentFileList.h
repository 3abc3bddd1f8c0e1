#pragma once
#include <QString>
#include <QStringList>

// The most recently used project files, newest first, kept in the application profile.
class CRecentFileList {
public:
    explicit CRecentFileList(int size = 4, QString section = QStringLiteral("Recent File List"));

    void Add(const QString& path);
    void Remove(int index);
    int Size() const { return m_size; }
    const QStringList& Files() const { return m_files; }

    void ReadList();
    // One replacement of the profile; false when it cannot be written. A name the profile
    // cannot hold is left out.
    bool WriteList() const;

private:
    int m_size;
    QString m_section;
    QStringList m_files;
};
