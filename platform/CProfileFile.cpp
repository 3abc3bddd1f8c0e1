#include "platform/CProfileFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/DataText.h"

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

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool enclosedInQuotes(const QString& v) {
    return v.size() >= 2 && v.front() == v.back() &&
           (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\''));
}

// A value read as the platform reads it: the blanks around it dropped, then one pair of
// quotes around the whole value.
QString readValue(const QString& raw) {
    qsizetype begin = 0, end = raw.size();
    while (begin < end && isBlank(raw[begin]))
        ++begin;
    while (end > begin && isBlank(raw[end - 1]))
        --end;
    QString v = raw.mid(begin, end - begin);
    if (enclosedInQuotes(v)) v = v.mid(1, v.size() - 2);
    return v;
}

// Quotes keep the blanks of a value that begins or ends with one (separators of schema.ini),
// the quotes of a value that is itself in quotes, and an entry whose name begins with '[' and
// whose value ends with ']' from reading back as a section header.
QByteArray writtenValue(const QString& key, const QString& v) {
    const bool quote =
        !v.isEmpty() &&
        (isBlank(v.front()) || isBlank(v.back()) || v.back() == QLatin1Char('\r') ||
         enclosedInQuotes(v) || (v.back() == QLatin1Char(']') && key.startsWith(QLatin1Char('['))));
    return quote ? '"' + bytes(v) + '"' : bytes(v);
}

bool storableName(const QString& s) {
    return !s.trimmed().isEmpty() && IsDataText(s) && !hasLineBreak(s);
}

// Two programs never change a file at once: they lock the folder that holds it, which leaves
// nothing among the user's files (a lock on the file itself would not outlive the rename that
// replaces it). A folder that cannot be locked is stood for by a lock file in the user's runtime
// folder, named after the folder. It waits for the other one as long as that one keeps writing
// the file (however slow the disk, each writer gets its turn), and gives up only when the lock
// stays held with nothing written for a while (the write is then reported as failed).
class FileLock {
public:
    explicit FileLock(const QString& path) {
        const QFileInfo info(path);
        const QString target = info.isSymLink() ? info.canonicalFilePath() : path;
        m_file = QFile::encodeName(target);
        const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
        m_fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0 && Wait() != Unsupported) return;
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (runtime.isEmpty()) return;
        const QByteArray key =
            QCryptographicHash::hash(QFile::encodeName(QFileInfo(target).absolutePath()),
                                     QCryptographicHash::Sha1)
                .toHex();
        const QByteArray lockPath = QFile::encodeName(runtime) + "/orevane-" + key + ".lock";
        m_fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) Wait();
    }
    ~FileLock() {
        if (m_fd >= 0) ::close(m_fd); // closing lets go of the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return m_held; }

private:
    enum Outcome { Taken, Busy, Unsupported };
    // The file's identity and time: another writer replaces it, so any write changes it.
    std::array<qint64, 4> FileVersion() const {
        struct stat st {};
        if (::stat(m_file.constData(), &st) != 0) return {};
        return {qint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
                qint64(st.st_mtim.tv_nsec)};
    }
    Outcome Wait() {
        using Clock = std::chrono::steady_clock;
        constexpr auto kStill = std::chrono::seconds(2), kLongest = std::chrono::seconds(60);
        const auto start = Clock::now();
        auto lastChange = start;
        auto version = FileVersion();
        for (;;) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_held = true;
                return Taken;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) return Unsupported;
            const auto now = Clock::now();
            if (const auto seen = FileVersion(); seen != version) {
                version = seen;
                lastChange = now;
            }
            if (now - lastChange > kStill || now - start > kLongest) return Busy;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    QByteArray m_file;
    int m_fd = -1;
    bool m_held = false;
};

bool writeAll(int fd, const QByteArray& data) {
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= n;
    }
    return true;
}

// A new file beside the old one, created exclusively, flushed to disk, then renamed over it.
bool replaceFile(const QString& path, const QByteArray& data) {
    const QByteArray target = QFile::encodeName(path);
    struct stat old {};
    const bool existed = ::stat(target.constData(), &old) == 0;
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray temporary = target + ".tmp-" + QByteArray::number(qint64(::getpid())) +
                                     '-' + QByteArray::number(serial++);
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        bool ok = writeAll(fd, data);
        if (ok && existed) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
        ok = ok && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        ok = ok && ::rename(temporary.constData(), target.constData()) == 0;
        if (!ok) {
            ::unlink(temporary.constData());
            return false;
        }
        // The rename itself reaches the disk with its folder.
        const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
        if (const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        return true;
    }
    return false;
}

// The file's bytes; a missing file reads as empty. False when it exists but cannot be read.
bool readFile(const QString& path, QByteArray* out) {
    out->clear();
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return true;
    QFile f(path);
    if (!info.isFile() || info.size() > CProfileFile::kMaxFileSize || !f.open(QIODevice::ReadOnly))
        return false;
    *out = f.read(CProfileFile::kMaxFileSize + 1);
    return out->size() <= CProfileFile::kMaxFileSize && f.error() == QFile::NoError;
}
} // namespace

CProfileFile::CProfileFile(QString path) : m_path(std::move(path)) {}

CProfileFile::Section* CProfileFile::FindSection(const QString& name) {
    for (auto& s : m_sections)
        if (!s.headerless && sameName(s.name, name)) return &s;
    return nullptr;
}

const CProfileFile::Section* CProfileFile::FindSection(const QString& name) const {
    return const_cast<CProfileFile*>(this)->FindSection(name);
}

namespace {
template <typename Stamp> Stamp stampOf(const QString& path) {
    Stamp s;
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return s;
    s.exists = true;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}
} // namespace

bool CProfileFile::Load() {
    m_sections.clear();
    m_readOnly = false;
    m_stamp = Stamp{};
    if (m_path.isEmpty()) return true;
    const Stamp stamp = stampOf<Stamp>(m_path);
    QByteArray text;
    if (!readFile(m_path, &text)) {
        m_readOnly = true;
        return false;
    }
    Parse(text);
    m_stamp = stamp;
    return true;
}

void CProfileFile::Refresh() const {
    if (m_path.isEmpty() || m_readOnly) return;
    const Stamp now = stampOf<Stamp>(m_path);
    if (now == m_stamp) return;
    QByteArray text;
    if (!readFile(m_path, &text)) return; // keep what was read before
    const_cast<CProfileFile*>(this)->Parse(text);
    m_stamp = now;
}

void CProfileFile::Parse(const QByteArray& text) {
    m_sections.clear();
    // Headers found by name in one step: a file of many sections is read in linear time.
    QHash<QString, std::size_t> byName;
    Section* current = nullptr;
    const QList<QByteArray> rows = text.split('\n');
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QByteArray row = rows[i];
        if (row.endsWith('\r')) row.chop(1);
        if (i == rows.size() - 1 && row.isEmpty()) break; // the final line break
        const QString line = DataToQString(row);
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).trimmed();
            // A repeated header continues its section.
            const QString key = name.toCaseFolded();
            auto at = byName.constFind(key);
            if (at == byName.constEnd()) {
                at = byName.insert(key, m_sections.size());
                m_sections.push_back(Section{name, false, {}});
            }
            current = &m_sections[*at];
            continue;
        }
        if (!current) {
            m_sections.push_back(Section{QString(), true, {}});
            current = &m_sections.back();
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const bool comment =
            trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
        if (eq > 0 && !comment && !line.left(eq).trimmed().isEmpty() && !current->headerless)
            current->lines.push_back(
                Line{line.left(eq).trimmed(), readValue(line.mid(eq + 1)), false});
        else
            current->lines.push_back(Line{QString(), line, true});
    }
}

QByteArray CProfileFile::Serialize() const {
    QByteArray out;
    for (const auto& s : m_sections) {
        if (!s.headerless) out += '[' + bytes(s.name) + "]\n";
        for (const auto& l : s.lines) {
            if (l.raw)
                out += bytes(l.value);
            else
                out += bytes(l.key) + '=' + writtenValue(l.key, l.value);
            out += '\n';
        }
    }
    return out;
}

QString CProfileFile::Value(const QString& section, const QString& entry, bool* found) const {
    if (found) *found = false;
    Refresh();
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

QStringList CProfileFile::Entries(const QString& section) const {
    Refresh();
    QStringList names;
    if (const Section* s = FindSection(section))
        for (const auto& l : s->lines)
            if (!l.raw) names << l.key;
    return names;
}

QStringList CProfileFile::Sections() const {
    Refresh();
    QStringList names;
    for (const auto& s : m_sections)
        if (!s.headerless) names << s.name;
    return names;
}

bool CProfileFile::Apply(const Batch::Change& c) {
    Section* s = FindSection(c.section);
    switch (c.op) {
    case Batch::Op::Set:
        if (!s) {
            m_sections.push_back(Section{c.section.trimmed(), false, {}});
            s = &m_sections.back();
        }
        for (auto& l : s->lines) {
            if (!l.raw && sameName(l.key, c.entry)) {
                l.value = c.value;
                return true;
            }
        }
        s->lines.push_back(Line{c.entry.trimmed(), c.value, false});
        return true;
    case Batch::Op::RemoveEntry:
        if (!s) return false;
        for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
            if (!it->raw && sameName(it->key, c.entry)) {
                s->lines.erase(it);
                return true;
            }
        }
        return false;
    case Batch::Op::RemoveSection: {
        const auto before = m_sections.size();
        std::erase_if(m_sections, [&](const Section& x) {
            return !x.headerless && sameName(x.name, c.section);
        });
        return m_sections.size() != before;
    }
    }
    return false;
}

bool CProfileFile::Update(const std::vector<Batch::Change>& changes, bool* changed) {
    *changed = false;
    if (m_readOnly) return false;
    if (m_path.isEmpty()) {
        for (const auto& c : changes)
            *changed = Apply(c) || *changed;
        return true;
    }
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) return false;
    const FileLock lock(m_path);
    if (!lock.Held()) return false;
    // What another program wrote since we read the file stays; only these changes are made.
    const Stamp stamp = stampOf<Stamp>(m_path);
    QByteArray current;
    if (!readFile(m_path, &current)) return false;
    CProfileFile fresh;
    fresh.Parse(current);
    for (const auto& c : changes)
        *changed = fresh.Apply(c) || *changed;
    const QByteArray text = fresh.Serialize();
    const bool write = *changed && text != current;
    // A link to the profile stays a link: its target is what gets replaced.
    const QFileInfo info(m_path);
    if (write && !replaceFile(info.isSymLink() ? info.canonicalFilePath() : m_path, text))
        return false;
    m_sections = std::move(fresh.m_sections);
    m_stamp = write ? stampOf<Stamp>(m_path) : stamp;
    return true;
}

bool CProfileFile::SetValue(const QString& section, const QString& entry, const QString& value) {
    Batch b(*this);
    b.SetValue(section, entry, value);
    return b.Commit();
}

bool CProfileFile::RemoveEntry(const QString& section, const QString& entry) {
    bool changed = false;
    return Update({Batch::Change{Batch::Op::RemoveEntry, section, entry, QString()}}, &changed) &&
           changed;
}

bool CProfileFile::RemoveSection(const QString& section) {
    Batch b(*this);
    b.RemoveSection(section);
    return b.Commit();
}

void CProfileFile::Batch::SetValue(const QString& section, const QString& entry,
                                   const QString& value) {
    if (!storableName(section) || section.contains(QLatin1Char(']')) || !storableName(entry) ||
        entry.contains(QLatin1Char('=')) || !IsDataText(value) || hasLineBreak(value)) {
        m_refused = true;
        return;
    }
    m_changes.push_back(Change{Op::Set, section, entry, value});
}

void CProfileFile::Batch::RemoveEntry(const QString& section, const QString& entry) {
    m_changes.push_back(Change{Op::RemoveEntry, section, entry, QString()});
}

void CProfileFile::Batch::RemoveSection(const QString& section) {
    m_changes.push_back(Change{Op::RemoveSection, section, QString(), QString()});
}

bool CProfileFile::Batch::Commit() {
    bool changed = false;
    const bool ok = !m_refused && m_profile.Update(m_changes, &changed);
    m_changes.clear();
    m_refused = false;
    return ok;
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
    applicationPath() = path;
    Application().m_path = path;
    Application().Load();
}

CProfileFile& CProfileFile::Application() {
    static CProfileFile profile = [] {
        CProfileFile p(applicationPath().isEmpty() ? DefaultApplicationPath() : applicationPath());
        p.Load();
        return p;
    }();
    return profile;
}
