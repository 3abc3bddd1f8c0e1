// Record sets of the data file and the rewriting of the file through a temporary copy.
#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "data/KVBinStream.h"
#include "data/KVDataBase.h"
#include "data/KVDataFile.h"
#include "util/KVTempFile.h"

namespace {

// Bytes one set takes in the set section: the name's length (4), the name and its closing zero,
// the record count (4), the data offset (4) and a sorted offset of 4 per object. A set named Test
// in a file of 3 objects takes 4 + 4 + 1 + 4 + 4 + 12 = 29.
int64_t entrySize(const std::string& name, size_t objects) {
    return 4 + int64_t(name.size()) + 1 + 4 + 4 + 4 * int64_t(objects);
}

// File offset right after the set section of a layout.
int64_t sectionEnd(const std::vector<std::string>& names, int32_t setSectionOffset,
                   size_t objects) {
    // Two fixed fields surround the entries: the number of sets before them, the end of the last
    // set's data after them.
    int64_t at = int64_t(setSectionOffset) + 4 + 4;
    for (const std::string& s : names)
        at += entrySize(s, objects);
    return at;
}

} // namespace

// Has the header and the set section written anew and every byte after the old set section copied
// unchanged, so a name may change its length but a record may not change its shape.
int KVDataBase::changeNames(int backup, const std::function<int()>& beforeReplace) {
    finishOrders();
    if (m_fd < 0 || m_layout.setIds.empty()) return report(kReadError);
    // The records stay as they are: every object must keep its place and its field's width
    // (Symbolic may become Ordered Symbolic, an Integer cannot become a Real).
    if (size_t(getAttCount()) != m_layout.recordOffsets.size()) return report(kInvalidObjects);
    for (int32_t a = 0; a < getAttCount(); ++a) {
        int32_t type = attributeType(a);
        if (type < 0 || type > 6 ||
            KVDataFile::fieldWidth(type) != KVDataFile::fieldWidth(m_layout.recordTypes[size_t(a)]))
            return report(kInvalidObjects);
    }
    const Layout saved = m_layout;
    const int64_t from = sectionEnd(saved.setNames, saved.setSectionOffset, size_t(getAttCount()));
    int r = rewrite(saved, {{from, saved.dataOffsets.back()}}, {}, true, backup, beforeReplace);
    // The width check above compares with recordTypes, so these follow the dictionary only once
    // the file has been replaced.
    if (r == 0)
        for (int32_t a = 0; a < getAttCount(); ++a)
            m_layout.recordTypes[size_t(a)] = attributeType(a);
    return r;
}

// Works out the new layout in m_layout, then has rewrite write it with the set's own data appended
// at the end of the file.
int KVDataBase::addExampleSet(const char* name, const T_KVList<int32_t>& records,
                              const T_KVList<double>& weights, int32_t& newId, int backup) {
    finishOrders();
    if (m_fd < 0 || m_layout.setIds.empty()) return report(kReadError);
    const int32_t n = records.getCount();
    std::string setName(name ? name : "");
    if (weights.getCount() != n || setName.size() > size_t(KVBinStream::kMaxString))
        return report(kInvalidSet);
    // Record numbers count from 1 up to the size of the first set, which holds all records.
    for (int32_t j = 0; j < n; ++j)
        if (records[j] < 1 || records[j] > m_layout.recordCounts[0]) return report(kInvalidSet);
    const size_t objects = size_t(getAttCount());
    const int64_t entry = entrySize(setName, objects);
    const int64_t oldEnd = m_layout.dataOffsets.back();
    // The new end of the file is its largest offset, so this one test covers the narrowing casts
    // below. It runs before m_layout is touched, so a refusal leaves nothing to undo.
    if (oldEnd + entry + 12 * int64_t(n) > INT32_MAX) return report(kTooLarge);

    const Layout saved = m_layout;
    Layout& l = m_layout;
    l.setNames.push_back(setName);
    l.recordCounts.push_back(n);
    l.sortedOffsets.emplace_back(objects, -1);
    l.dataOffsets.back() = static_cast<int32_t>(oldEnd);
    l.dataOffsets.push_back(static_cast<int32_t>(oldEnd + 12 * int64_t(n)));
    // The longer set section pushes all data back. With offsets 1000 and 5000 (the end), adding 3
    // records under a 29-byte entry gives 1000, 5000, 5036 and then 1029, 5029, 5065.
    for (int32_t& d : l.dataOffsets)
        d += static_cast<int32_t>(entry);
    l.setIds.push_back(l.setIds.back() + 1);

    // All n record numbers come first, then all n weights, both little-endian: for n = 3 the
    // weights start at byte 12 of 36.
    std::vector<unsigned char> tail(size_t(n) * 12);
    for (int32_t j = 0; j < n; ++j) {
        uint32_t v = static_cast<uint32_t>(records[j]);
        for (int k = 0; k < 4; ++k)
            tail[size_t(j) * 4 + k] = static_cast<unsigned char>(v >> (8 * k));
        uint64_t w;
        double d = weights[j];
        std::memcpy(&w, &d, 8);
        for (int k = 0; k < 8; ++k)
            tail[size_t(n) * 4 + size_t(j) * 8 + k] = static_cast<unsigned char>(w >> (8 * k));
    }
    const int64_t oldSectionEnd = sectionEnd(saved.setNames, saved.setSectionOffset, objects);
    int r = rewrite(saved, {{oldSectionEnd, oldEnd}}, tail, false, backup);
    // The caller's newId stays as it was when the rewrite fails.
    if (r == 0) newId = l.setIds.back();
    return r;
}

int KVDataBase::removeExampleSet(int32_t id, int backup) {
    finishOrders();
    if (m_fd < 0) return report(kReadError);
    const int i = getId(id);
    if (i < 0) return report(kUnknownSet);
    // The set of all records holds the records themselves: it stays first.
    if (i == 0) return report(kInvalidSet);
    const Layout saved = m_layout;
    Layout& l = m_layout;
    // Taken before the erasures below, which remove the name it is computed from.
    const int32_t entry =
        static_cast<int32_t>(entrySize(l.setNames[size_t(i)], size_t(getAttCount())));
    const int32_t from = saved.dataOffsets[size_t(i)], to = saved.dataOffsets[size_t(i) + 1];
    l.setIds.erase(l.setIds.begin() + i);
    l.setNames.erase(l.setNames.begin() + i);
    l.recordCounts.erase(l.recordCounts.begin() + i);
    l.sortedOffsets.erase(l.sortedOffsets.begin() + i);
    l.dataOffsets.erase(l.dataOffsets.begin() + i);
    // All data moves up by the lost entry, and what followed the removed set also by that set's
    // data. Removing set 1 from 1000, 5000, 5036, 5060 with a 29-byte entry leaves 1000, 5036,
    // 5060, which become 971, 4971, 4995.
    for (size_t s = 0; s < l.dataOffsets.size(); ++s) {
        l.dataOffsets[s] -= entry;
        if (s >= size_t(i)) l.dataOffsets[s] -= to - from;
    }
    const int64_t oldSectionEnd =
        sectionEnd(saved.setNames, saved.setSectionOffset, size_t(getAttCount()));
    // The two pieces leave out just the removed set's data, from..to.
    return rewrite(saved, {{oldSectionEnd, from}, {to, saved.dataOffsets.back()}}, {}, false,
                   backup);
}

// Expects m_layout to describe the file to be written and old the one still open in m_fd; the
// pieces are ranges of that open file. On any failure m_layout goes back to old and the temporary
// file is dropped.
int KVDataBase::rewrite(const Layout& old, const std::vector<std::pair<int64_t, int64_t>>& pieces,
                        const std::vector<unsigned char>& tail, bool newHeader, int backup,
                        const std::function<int()>& beforeReplace) {
    KVTempFile temp;
    // With reported true the step that failed has already put its message in the collector, so the
    // code is passed on without a second one.
    auto fail = [&](int code, bool reported) {
        m_layout = old;
        temp.discard();
        return reported ? code : report(code);
    };
    struct stat st;
    const bool known = fstat(m_fd, &st) == 0;
    if (temp.create(m_fileName.c(), 0600) != 0) return fail(kFileError, false);
    // The new file has the former one's permissions, whatever the umask.
    if (known) fchmod(temp.fd(), st.st_mode & 07777);
    const int fd = ::dup(temp.fd()); // the stream closes its own
    if (fd < 0) return fail(kFileError, false);

    int r = 0;
    {
        __gnu_cxx::stdio_filebuf<char> buf(fd, std::ios::out | std::ios::binary, 1 << 16);
        std::ostream os(&buf);
        KVBinStream out(&os);
        std::vector<char> block(1 << 20);
        auto copyRange = [&](int64_t from, int64_t to) {
            // Goes block by block, so memory stays at 1 MiB whatever the range: 2.5 MiB takes
            // three turns. An empty range writes nothing.
            while (from < to) {
                size_t n = size_t(std::min<int64_t>(to - from, int64_t(block.size())));
                if (!readAt(from, block.data(), n)) return report(kReadError);
                if (out.writeBuf(block.data(), static_cast<int32_t>(n))) return report(kWriteError);
                from += int64_t(n);
            }
            return 0;
        };
        // When the header is copied, the set section keeps its old offset; only its contents and
        // what follows change.
        if (newHeader)
            r = writeAttributesDefinition(out);
        else
            r = copyRange(0, old.setSectionOffset);
        if (r == 0) r = writeExampleSetDefinition(out);
        // Whatever lies between the set section and the first set's data moves along with it.
        for (size_t p = 0; r == 0 && p < pieces.size(); ++p)
            r = copyRange(pieces[p].first, pieces[p].second);
        if (r == 0 && !tail.empty() && out.writeBuf(tail.data(), static_cast<int32_t>(tail.size())))
            r = report(kWriteError);
        // Up to 64 KiB may still wait in the buffer, so a full disk may show only at this flush.
        // It has to be checked before the new file replaces the old one.
        if (r == 0) {
            os.flush();
            if (!os) r = report(kWriteError);
        }
        buf.close(); // closes fd
    }
    if (r) return fail(r, true);
    // The caller's own step between the complete new file and its taking the data file's
    // place; it reports what stops it.
    if (beforeReplace)
        if (int e = beforeReplace()) return fail(e, true);
    r = bless(temp, backup);
    if (r) return fail(r, true);
    return 0;
}

// Puts the finished temporary file in the data file's place, after a backup if one is asked for.
int KVDataBase::bless(KVTempFile& temp, int backup) {
    const std::string path = m_fileName.c();
    // The backup is taken while the path still names the former file; if it fails, nothing is
    // replaced.
    if (backup && KVTempFile::keepBackup(path, KVTempFile::backupNameOf(path)) != 0)
        return report(kBackupError);
    if (temp.replace() != 0) return report(kFileError);
    // m_fd was opened on the former file, so it is reopened by name to reach the new one.
    closeFile();
    openFile();
    return 0;
}
