/*
 * Keeps a bounded list of paths without duplicates in memory and copies it to and from numbered
 * profile entries; Add and Remove change only the memory until WriteList is called.
 */
#include "platform/CRecentFileList.h"

#include "platform/CProfileFile.h"
#include "platform/DataText.h"

CRecentFileList::CRecentFileList(int size, QString section)
    : m_size(size), m_section(std::move(section)) {}

void CRecentFileList::Add(const QString& path) {
    if (path.isEmpty()) return;
    // Removing the path first moves a known one to the front: with A, B, C, adding C gives C, A,
    // B.
    m_files.removeAll(path);
    m_files.prepend(path);
    while (m_files.size() > m_size)
        m_files.removeLast();
}

void CRecentFileList::Remove(int index) {
    if (index >= 0 && index < m_files.size()) m_files.removeAt(index);
}

void CRecentFileList::ReadList() {
    m_files.clear();
    CProfileFile& p = CProfileFile::Application();
    for (int i = 1; i <= m_size; ++i) {
        const QString f = p.Value(m_section, QStringLiteral("File%1").arg(i));
        if (!f.isEmpty() && !m_files.contains(f)) m_files << f;
    }
}

bool CRecentFileList::WriteList() const {
    QStringList storable;
    for (const QString& f : m_files)
        if (IsDataText(f)) storable << f;
    CProfileFile::Batch batch(CProfileFile::Application());
    // Numbers are given after the filtering, so a name left out makes no gap, and leftover keys
    // are removed or ReadList would bring old paths back.
    for (int i = 1; i <= m_size; ++i) {
        const QString key = QStringLiteral("File%1").arg(i);
        if (i <= storable.size())
            batch.SetValue(m_section, key, storable[i - 1]);
        else
            batch.RemoveEntry(m_section, key);
    }
    return batch.Commit();
}
