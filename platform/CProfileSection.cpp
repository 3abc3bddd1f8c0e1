/*
 * Reads, writes and lists the entries of one section of the application profile. An object keeps
 * just the section's name; its calls go to CProfileFile::Application(), whose reads pick up what
 * others wrote to the file.
 */
#include "platform/CProfileSection.h"

#include "platform/CProfileFile.h"
#include "platform/DataText.h"
#include "util/KVStrList.h"

namespace {
QString lastComponent(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
    return slash < 0 ? path : path.mid(slash + 1);
}
} // namespace

CProfileSection::CProfileSection(const QString& path, int) : m_section(lastComponent(path)) {}

int CProfileSection::Open(const QString& path, int) {
    m_section = lastComponent(path);
    return 0;
}

int CProfileSection::ReadValue(const QString& entry, QString& value) const {
    // A missing entry gives an empty value and the same 0 as one that is there.
    value = CProfileFile::Application().Value(m_section, entry);
    return 0;
}

int CProfileSection::WriteValue(const QString& entry, QString& value) {
    return CProfileFile::Application().SetValue(m_section, entry, value) ? 1 : 0;
}

int CProfileSection::GetEntries(QStringList* names) const {
    names->clear();
    // The names came in one buffer of 4096 bytes, each with its terminator, plus a final one.
    qsizetype used = 1;
    for (const QString& n : CProfileFile::Application().Entries(m_section)) {
        // With names of 9 characters the 409th brings the total to 4091; the 410th would make it
        // 4101 and ends the list.
        used += n.size() + 1;
        if (used > 4096) break;
        names->append(n);
    }
    return 0;
}

int CProfileSection::GetEntries(KVStrList* names) const {
    QStringList list;
    GetEntries(&list);
    names->clear();
    std::string name;
    for (const QString& n : list)
        if (QStringToData(n, &name)) names->add(name.c_str()); // the profile holds only such names
    return 0;
}
