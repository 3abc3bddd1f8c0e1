/*
 * Reads INI text into ordered sections of lines, answers lookups from memory and writes the whole
 * text back. Lines that are not entries are kept raw, so comments and stray text survive a save. A
 * change to an entry alters the lines in memory and then calls Save when there is a path. A failed
 * Load sets the read-only flag, which blocks changes and saving until a later Load succeeds. The
 * application's own profile is a single object built on first use.
 */
#include "app/platform/CProfileFile.h"
#include "app/platform/DataText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Every text kept here was read from the file or checked when it was set.
QByteArray bytes(const QString& s) {
    QByteArray b;
    QStringToData(s, &b);
    return b;
}

bool hasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}
} // namespace

CProfileFile::CProfileFile(QString path) : m_path(std::move(path)) {}

// The pointer is valid only until m_sections grows, so callers take back() again after a
// push_back. The headerless section also has an empty name and is skipped, so that a "[]" header
// does not match it.
CProfileFile::Section* CProfileFile::FindSection(const QString& name) {
    for (auto& s : m_sections)
        if (!s.headerless && sameName(s.name, name)) return &s;
    return nullptr;
}

const CProfileFile::Section* CProfileFile::FindSection(const QString& name) const {
    return const_cast<CProfileFile*>(this)->FindSection(name);
}

bool CProfileFile::Load() {
    m_sections.clear();
    m_readOnly = false;
    if (m_path.isEmpty()) return true;
    QFileInfo info(m_path);
    if (!info.exists()) return true;
    QFile f(m_path);
    // A directory at the path or a file above kMaxFileSize counts as unreadable too. The sections
    // stay empty, and the flag keeps that emptiness from being saved over the file.
    if (!info.isFile() || info.size() > kMaxFileSize || !f.open(QIODevice::ReadOnly)) {
        m_readOnly = true;
        return false;
    }
    Parse(f.readAll());
    return true;
}

// The text "a=1", "[S]", "k = v=w" on three lines gives a headerless section with the raw line
// "a=1", and a section S whose entry k has the value "v=w", since only the first '=' splits.
void CProfileFile::Parse(const QByteArray& text) {
    m_sections.clear();
    Section* current = nullptr;
    const QList<QByteArray> rows = text.split('\n');
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QByteArray row = rows[i];
        if (row.endsWith('\r')) row.chop(1);
        // Splitting leaves an empty piece after the last '\n'; keeping it would add one blank line
        // at every load and save.
        if (i == rows.size() - 1 && row.isEmpty()) break; // the final line break
        const QString line = DataToQString(row);
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            current = FindSection(name); // a repeated header continues its section
            if (!current) {
                m_sections.push_back(Section{name, false, {}});
                current = &m_sections.back();
            }
            continue;
        }
        if (!current) {
            m_sections.push_back(Section{QString(), true, {}});
            current = &m_sections.back();
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const bool comment =
            trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
        // Raw are lines without '=', with nothing before it, comments such as "; a=1", and
        // everything above the first header. Value therefore never finds an entry there.
        if (eq > 0 && !comment && !line.left(eq).trimmed().isEmpty() && !current->headerless)
            current->lines.push_back(
                Line{line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), false});
        else
            current->lines.push_back(Line{QString(), line, true});
    }
}

// The output is normalised: "k = v" comes back as "k=v", line ends become '\n', and sections
// repeated in the input are written once, merged.
QByteArray CProfileFile::Serialize() const {
    QByteArray out;
    for (const auto& s : m_sections) {
        if (!s.headerless) out += '[' + bytes(s.name) + "]\n";
        for (const auto& l : s.lines) {
            if (l.raw)
                out += bytes(l.value);
            else
                out += bytes(l.key) + '=' + bytes(l.value);
            out += '\n';
        }
    }
    return out;
}

bool CProfileFile::Save() const {
    if (m_readOnly || m_path.isEmpty()) return false;
    // The folder may not exist before the first save.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile f(m_path); // new file beside the old one, renamed over it when complete
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (f.write(Serialize()) < 0) {
        f.cancelWriting();
        return false;
    }
    // Only a successful commit replaces the old file; until then its content is untouched.
    return f.commit();
}

// The first entry of the name wins when there are duplicates, as in SetValue and RemoveEntry. The
// found flag tells an absent entry from one with an empty value.
QString CProfileFile::Value(const QString& section, const QString& entry, bool* found) const {
    if (found) *found = false;
    if (const Section* s = FindSection(section)) {
        for (const auto& l : s->lines) {
            if (!l.raw && sameName(l.key, entry)) {
                if (found) *found = true;
                return l.value;
            }
        }
    }
    return QString();
}

bool CProfileFile::SetValue(const QString& section, const QString& entry, const QString& value) {
    if (m_readOnly || section.isEmpty() || entry.trimmed().isEmpty()) return false;
    if (!IsDataText(section) || !IsDataText(entry) || !IsDataText(value)) return false;
    // These characters would change how the line is read back: an entry "a=b" with value "c" would
    // be written "a=b=c" and return as "a" with value "b=c".
    if (hasLineBreak(section) || hasLineBreak(entry) || hasLineBreak(value) ||
        entry.contains(QLatin1Char('=')) || section.contains(QLatin1Char(']')))
        return false;
    Section* s = FindSection(section);
    if (!s) {
        m_sections.push_back(Section{section, false, {}});
        s = &m_sections.back();
    }
    bool replaced = false;
    for (auto& l : s->lines) {
        if (!l.raw && sameName(l.key, entry)) {
            // Changing the line in place keeps the entry's position and the letter case of its
            // existing key.
            l.value = value.trimmed();
            replaced = true;
            break;
        }
    }
    if (!replaced) s->lines.push_back(Line{entry.trimmed(), value.trimmed(), false});
    // A profile without a path lives in memory only, so there is nothing to save and the change
    // counts as done.
    return m_path.isEmpty() ? true : Save();
}

bool CProfileFile::RemoveEntry(const QString& section, const QString& entry) {
    Section* s = FindSection(section);
    if (!s || m_readOnly) return false;
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
        if (!it->raw && sameName(it->key, entry)) {
            // Erasing invalidates the iterator, so the loop must end here. A later duplicate then
            // becomes the entry Value finds.
            s->lines.erase(it);
            return m_path.isEmpty() ? true : Save();
        }
    }
    return false;
}

QStringList CProfileFile::Entries(const QString& section) const {
    QStringList names;
    if (const Section* s = FindSection(section))
        for (const auto& l : s->lines)
            if (!l.raw) names << l.key;
    return names;
}

QStringList CProfileFile::Sections() const {
    QStringList names;
    for (const auto& s : m_sections)
        if (!s.headerless) names << s.name;
    return names;
}

namespace {
QString& applicationPath() {
    static QString path;
    return path;
}
} // namespace

QString CProfileFile::DefaultApplicationPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.config");
    return dir + QStringLiteral("/Orevane/vorel.ini");
}

void CProfileFile::SetApplicationPath(const QString& path) {
    // Set before the first use of Application(), so that its construction reads this path and not
    // the default. If the object already exists, the two lines below switch it over and reload.
    applicationPath() = path;
    Application().m_path = path;
    Application().Load();
}

CProfileFile& CProfileFile::Application() {
    // The lambda runs once, at the first call; later path changes reach the object only through
    // SetApplicationPath.
    static CProfileFile profile = [] {
        CProfileFile p(applicationPath().isEmpty() ? DefaultApplicationPath() : applicationPath());
        p.Load();
        return p;
    }();
    return profile;
}
