#include "import/text/KVTextRanges.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/KVIndWorkers.h"
#include "import/text/KVTextDatabase.h"

namespace {

inline unsigned char byteOf(char c) {
    return static_cast<unsigned char>(c);
}

const char* firstLineEnd(const char* from, const char* to) {
    const size_t n = static_cast<size_t>(to - from);
    const void* lf = std::memchr(from, '\n', n);
    const void* cr =
        std::memchr(from, '\r', lf ? static_cast<size_t>(static_cast<const char*>(lf) - from) : n);
    const void* found = cr ? cr : lf;
    return found ? static_cast<const char*>(found) : nullptr;
}

} // namespace

KVTextSplitter::KVTextSplitter(const char* separators, char qualifier, bool consecutiveAsOne)
    : m_qualifier(0), m_consecutive(consecutiveAsOne) {
    std::memset(m_outside, kOrdinary, sizeof m_outside);
    std::memset(m_inside, kOrdinary, sizeof m_inside);
    for (unsigned char c : {'\0', '\r', '\n'})
        m_outside[c] = m_inside[c] = kEndOfRecord;
    if (qualifier) m_outside[byteOf(qualifier)] = m_inside[byteOf(qualifier)] = kQualifier;
    // A character that is both separates, as in the reader.
    for (const char* s = separators ? separators : ""; *s; ++s) {
        m_outside[byteOf(*s)] = kSeparator;
        if (*s == qualifier) m_inside[byteOf(*s)] = kOrdinary;
    }
    if (qualifier && m_outside[byteOf(qualifier)] == kQualifier) m_qualifier = qualifier;
}

int KVTextSplitter::next(char*& at, char* end, bool last, std::vector<char*>& fields) const {
    fields.clear();
    char* p = at;
    while (p < end && (*p == '\n' || *p == '\r'))
        ++p;
    at = p;
    if (p == end) return KVTextDatabase::kEnd;
    char* const record = p;
    size_t removed = 0; // the LFs of CR LFs inside quoted fields, which the reader drops
    char* start = p;
    char previous = 0;
    for (;;) {
        // Ordinary characters only reset the previous separator.
        if (m_outside[byteOf(*p)] == kOrdinary) {
            ++p;
            while (m_outside[byteOf(*p)] == kOrdinary)
                ++p;
            previous = 0;
        }
        const char c = *p;
        const unsigned char kind = m_outside[byteOf(c)];
        if (kind == kSeparator) {
            if (c != previous || !m_consecutive) fields.push_back(start);
            previous = c;
            *p++ = '\0';
            start = p;
            continue;
        }
        if (kind == kEndOfRecord) {
            if (static_cast<size_t>(p - record) - removed > size_t{KVTextDatabase::kLongestLine})
                return KVTextDatabase::kReadError;
            if (c == '\0') {
                if (p != end) return KVTextDatabase::kCorrupt;
                if (!last) return KVTextDatabase::kReadError;
                at = p;
            } else {
                *p = '\0';
                at = p + 1;
            }
            if (*start) fields.push_back(start);
            return 0;
        }
        // A quoted field: text before the opening qualifier is dropped, and what follows the
        // closing one up to the next separator (the field's text ends there).
        previous = 0;
        start = p + 1;
        char* from = start;
        char* to = nullptr; // where the text goes once a byte was taken out
        for (;;) {
            char* q = from;
            while (m_inside[byteOf(*q)] == kOrdinary)
                ++q;
            const size_t length = static_cast<size_t>(q - from);
            if (to) {
                std::memmove(to, from, length);
                to += length;
            }
            const char s = *q;
            if (s == m_qualifier && q[1] == m_qualifier) {
                if (to)
                    *to++ = s;
                else
                    to = q + 1;
                from = q + 2;
                continue;
            }
            if (s == '\r' || s == '\n') {
                if (to)
                    *to++ = '\n';
                else
                    *q = '\n';
                from = q + 1;
                if (s == '\r' && q[1] == '\n') {
                    if (!to) to = q + 1;
                    ++from;
                    ++removed;
                }
                continue;
            }
            if (s == '\0' && q != end) {
                if (static_cast<size_t>(q - record) - removed >
                    size_t{KVTextDatabase::kLongestLine})
                    return KVTextDatabase::kReadError;
                return KVTextDatabase::kCorrupt;
            }
            // The closing qualifier, or the end of the file in a field left open.
            if (to)
                *to = '\0';
            else if (s)
                *q = '\0';
            p = s ? q + 1 : q;
            break;
        }
    }
}

KVRecordCuts KVLineEnds::findEnds(const char* from, const char* to) const {
    KVRecordCuts ends;
    if (const void* lf = std::memchr(from, '\n', static_cast<size_t>(to - from)))
        ends.even = static_cast<const char*>(lf) + 1;
    return ends;
}

KVRecordCuts KVTextSplitter::findEnds(const char* from, const char* to) const {
    KVRecordCuts ends;
    const char* quote = m_qualifier ? static_cast<const char*>(std::memchr(
                                          from, m_qualifier, static_cast<size_t>(to - from)))
                                    : nullptr;
    if (!quote) {
        // Without qualifiers every line end is outside: none is inside.
        if (const char* e = firstLineEnd(from, to)) ends.even = e + 1;
        return ends;
    }
    if (const char* e = firstLineEnd(from, quote)) ends.even = e + 1;
    bool odd = false;
    for (const char* p = quote; p < to; ++p) {
        const char c = *p;
        if (c == m_qualifier) {
            odd = !odd;
        } else if (c == '\n' || c == '\r') {
            const char*& first = odd ? ends.odd : ends.even;
            if (!first) first = p + 1;
        }
    }
    ends.flips = odd;
    return ends;
}

KVTextWindows::KVTextWindows(int fd, int64_t start, int64_t size, const KVRecordEnds& ends,
                             KVIndWorkers& workers, size_t pieceBytes)
    : m_fd(fd), m_position(start), m_size(size), m_ends(ends), m_workers(workers),
      m_pieceBytes(std::max<size_t>(1, pieceBytes / kQuarters)),
      // Two units at least: a window always holds a record of the longest length.
      m_pieces(kQuarters * static_cast<size_t>(std::max(2, 2 * workers.getThreadCount()))) {}

int KVTextWindows::next() {
    m_chunks.clear();
    if (m_position >= m_size) return KVTextDatabase::kEnd;
    // The first window takes a few units only: each piece gathers every value it meets,
    // and once merged they are known to the threads of the next windows, which need not
    // gather them again each in its range. Its records also reach the disk sooner.
    const size_t most = m_started ? m_pieces : std::min<size_t>(m_pieces, 4 * kQuarters);
    m_started = true;
    const int64_t length =
        std::min<int64_t>(m_size - m_position, static_cast<int64_t>(most * m_pieceBytes));
    const bool last = m_position + length == m_size;
    if (!m_buffer) {
        // The largest window, once and not cleared: the threads' reads touch its pages first,
        // side by side, where growing it would clear it on one thread.
        const int64_t largest =
            std::min<int64_t>(m_size - m_position, static_cast<int64_t>(m_pieces * m_pieceBytes));
        m_buffer.reset(new char[static_cast<size_t>(largest) + 1]);
    }
    char* const base = m_buffer.get();
    base[length] = '\0';
    const int64_t piece = static_cast<int64_t>(m_pieceBytes);
    const size_t pieces = static_cast<size_t>((length + piece - 1) / piece);
    std::vector<KVRecordCuts> ends(pieces);
    std::vector<char> failed(pieces, 0);
    m_workers.run(static_cast<long>(pieces), [&](long k) {
        const int64_t first = static_cast<int64_t>(k) * piece;
        const int64_t size = std::min<int64_t>(piece, length - first);
        char* piece = base + first;
        int64_t done = 0;
        while (done < size) {
            const ssize_t n = ::pread(m_fd, piece + done, static_cast<size_t>(size - done),
                                      m_position + first + done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failed[static_cast<size_t>(k)] = 1;
                return;
            }
            done += n;
        }
        ends[static_cast<size_t>(k)] = m_ends.findEnds(piece, piece + size);
    });
    if (std::find(failed.begin(), failed.end(), 1) != failed.end()) return KVTextDatabase::kFormat;

    // A piece is cut at its first record end, found from the qualifiers of the pieces before.
    std::vector<char*> cuts{base};
    bool inside = ends[0].flips;
    for (size_t k = 1; k < pieces; ++k) {
        const char* cut = inside ? ends[k].odd : ends[k].even;
        if (cut && cut < base + length) cuts.push_back(const_cast<char*>(cut));
        inside = inside != ends[k].flips;
    }
    for (size_t j = 0; j + 1 < cuts.size(); ++j)
        m_chunks.push_back({cuts[j], cuts[j + 1], m_position + (cuts[j] - base), false});
    if (last || cuts.size() == 1) {
        // The last records of the file; or no record ends in the window, which only a record
        // longer than the reader takes can do: its chunk reports it.
        m_chunks.push_back({cuts.back(), base + length, m_position + (cuts.back() - base), last});
        m_position += length;
    } else {
        m_position += cuts.back() - base;
    }
    return 0;
}
