#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/KVIndWorkers.h"
#include "import/text/KVTextDatabase.h"

// Where a range of a file may be cut into whole records: just past its first record end
// outside a quoted field when the range starts outside one (even) and inside one (odd),
// null for none; and whether it holds an odd number of qualifiers.
struct KVRecordCuts {
    const char* even = nullptr;
    const char* odd = nullptr;
    bool flips = false;
};

// A file's rule for where its records end, as windows cut it.
class KVRecordEnds {
public:
    virtual ~KVRecordEnds() = default;
    virtual KVRecordCuts findEnds(const char* from, const char* to) const = 0;
};

// Records that are lines ending in LF, with no quoting (fixed-width text).
class KVLineEnds : public KVRecordEnds {
public:
    KVRecordCuts findEnds(const char* from, const char* to) const override;
};

// The reader's rules for records and fields (KVTextDatabase), applied in place to text held in
// memory, so that ranges of a file can be split on several threads: CR, LF and CR LF end a
// record outside a quoted field, empty lines are no records, a doubled qualifier inside a
// quoted field is one qualifier, and a line break inside one is one LF of the value.
class KVTextSplitter : public KVRecordEnds {
public:
    KVTextSplitter(const char* separators, char qualifier, bool consecutiveAsOne);

    // Splits the record at `at` in place into fields, passing over the empty lines before it;
    // `at` then points past the record's line end. *end must be readable (a NUL at the end of
    // the file); `last` says whether end is the end of the file. 0 with the fields; kEnd
    // (KVTextDatabase's) when only empty lines are left; kCorrupt for a NUL byte; kReadError
    // for a record longer than the reader takes, or one cut by end before the file ends.
    int next(char*& at, char* end, bool last, std::vector<char*>& fields) const;

    // CR, LF and CR LF end records, outside quoted fields.
    KVRecordCuts findEnds(const char* from, const char* to) const override;

    // What a byte is outside a quoted field, for readers of plain records of their own.
    enum : unsigned char { kOrdinary = 0, kEndOfRecord, kSeparator, kQualifier };
    unsigned char kindOf(char c) const { return m_outside[static_cast<unsigned char>(c)]; }
    bool consecutiveAsOne() const { return m_consecutive; }

private:
    unsigned char m_outside[256]; // what splitting stops at outside a quoted field
    unsigned char m_inside[256];  // and inside one: NUL, CR, LF and the qualifier
    char m_qualifier;             // 0 when none, or when it is also a separator
    bool m_consecutive;
};

// A file read from an offset to its end in windows of whole records: each window is read
// on the threads in pieces of a fixed size, then cut into chunks of whole records, one per
// piece that holds a record end. A window is two units of pieceBytes a thread (two at least),
// each read and cut in quarters, so that a thread held up elsewhere delays a window by a
// small piece only. Memory stays a window whatever the file's size.
class KVTextWindows {
public:
    struct Chunk {
        char* begin;
        char* end;
        int64_t offset; // of begin in the file
        bool last;      // end is the end of the file
    };

    // Units shorter than the longest record's bytes only serve tests: a window without a
    // record end is taken for one record too long.
    KVTextWindows(int fd, int64_t start, int64_t size, const KVRecordEnds& ends,
                  KVIndWorkers& workers, size_t pieceBytes = kPieceBytes);
    // 0 with the next window's chunks; kEnd (KVTextDatabase's) after the last; kFormat when
    // the file could not be read.
    int next();
    const std::vector<Chunk>& chunks() const { return m_chunks; }

    // The unit of a window.
    static constexpr size_t kPieceBytes = size_t{2} << 20;
    static constexpr size_t kQuarters = 4;

private:
    int m_fd;
    int64_t m_position; // where the next window starts: a record's start, outside quotes
    int64_t m_size;
    const KVRecordEnds& m_ends;
    KVIndWorkers& m_workers;
    size_t m_pieceBytes;
    size_t m_pieces;
    bool m_started = false;
    std::unique_ptr<char[]> m_buffer;
    std::vector<Chunk> m_chunks;
};

// Each window of whole records is cut into pieces that `work` reads on the threads, a part a
// piece; `merge` then takes the parts in the file's order, and `done` is told how many the
// window had. The first nonzero answer of `merge` or `done`, or of `readError` for a window
// that cannot be read, ends the walk.
template <class Part, class Work, class ReadError, class Merge, class Done>
int KVForEachWindow(KVTextWindows& windows, KVIndWorkers& workers, std::vector<Part>& parts,
                    Work& work, ReadError readError, Merge merge, Done done) {
    for (;;) {
        const int w = windows.next();
        if (w == KVTextDatabase::kEnd) return 0;
        if (w) return readError(w);
        const std::vector<KVTextWindows::Chunk>& chunks = windows.chunks();
        if (parts.size() < chunks.size()) parts.resize(chunks.size());
        workers.run(static_cast<long>(chunks.size()), [&](long k) {
            work(chunks[static_cast<size_t>(k)], parts[static_cast<size_t>(k)]);
        });
        for (size_t c = 0; c < chunks.size(); ++c)
            if (const int r = merge(parts[c])) return r;
        if (const int r = done(chunks.size())) return r;
    }
}
