#pragma once
#include <QString>
#include <QStringList>

class KVStrList;

// One section of the application profile. Of a path only the part after the last '\' names
// the section.
class CProfileSection {
public:
    explicit CProfileSection(const QString& path = QString(), int rootKey = 0);
    int Open(const QString& path, int rootKey = 0);
    int Close() { return 0; }

    const QString& Name() const { return m_section; }
    int ReadValue(const QString& entry, QString& value) const;
    // Non-zero on success.
    int WriteValue(const QString& entry, QString& value);
    // Entry names in file order; names past the first 4096 bytes of names are not listed.
    int GetEntries(QStringList* names) const;
    int GetEntries(KVStrList* names) const;

private:
    int m_mode = 0;
    QString m_section;
};
