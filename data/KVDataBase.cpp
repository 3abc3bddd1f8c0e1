/*
 * Reads a data file of fixed-size records and serves its columns, record sets and value texts. The
 * attribute dictionary has to come first, because readExamplesHeader() compares the file with it;
 * that call checks the header and fills m_layout, from which the later reads take their offsets.
 * Set 0 holds the records themselves, while the other sets hold record numbers and weights that
 * refer to them. The column reads recognise unknown values by two markers from the header and turn
 * them into the unknown of the requested type.
 */
#include "data/KVDataBase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>

#include "data/KVBinStream.h"
#include "data/KVDataFile.h"
#include "data/KVError.h"
#include "data/KVMessageTables.h"
#include "data/KVOleDate.h"
#include "util/KVDate.h"

namespace {

const _KVErrMsg s_table[] = {
    {1, "Orevane could not read the file: wrong File format"},
    {2, "An error occured while reading Orevane data file."},
    {3, "An error occured while writing Orevane data file."},
    {4, "An error occured while reading Orevane data file:\ninvalid data."},
    {5, "An error occured while reading Orevane data file:\ninvalid objects."},
    {7, "A file error occured."},
    {8, "Orevane could not create a backup file."},
    {10, "Sorry... an internal error has occured."},
    {11, "The Orevane data file is too large: its offsets must stay below 2 GB."},
    {12, "This record set does not exist in the Orevane data file."},
    {13, "Invalid record set: its records do not match the Orevane data file."},
    {-1, nullptr},
};

// Column reads go through blocks of whole records of about this size.
constexpr size_t kBlockBytes = 1 << 20;

// Copies the bytes out instead of casting the pointer, because a field may start at an address
// that is not a multiple of 8. The swap makes the result the same on machines of either byte
// order.
uint64_t getLE64(const unsigned char* p) {
    uint64_t bits;
    std::memcpy(&bits, p, 8);
    if constexpr (std::endian::native != std::endian::little) bits = __builtin_bswap64(bits);
    return bits;
}

int32_t getLE32(const unsigned char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native != std::endian::little) v = __builtin_bswap32(v);
    return static_cast<int32_t>(v);
}

double getLEDouble(const unsigned char* p) {
    return std::bit_cast<double>(getLE64(p));
}

// Bounded reader of the header: every field is checked against the file's size.
class HeaderReader {
public:
    HeaderReader(int fd, int64_t size) : m_fd(fd), m_size(size) {}
    int64_t pos() const { return m_pos; }
    int64_t left() const { return m_size - m_pos; }
    bool bytes(void* buf, size_t n) {
        if (int64_t(n) > left() || !KVDataFile::readAt(m_fd, m_pos, buf, n)) return false;
        m_pos += int64_t(n);
        return true;
    }
    bool long32(int32_t& v) {
        unsigned char b[4];
        if (!bytes(b, 4)) return false;
        v = getLE32(b);
        return true;
    }
    // As KVBinStream::read(cstr&): the text up to its first NUL; lengths above the stream
    // limit or below 0 fail.
    bool text(std::string& s) {
        // The length leaves out the closing NUL, which is stored too: a 3-letter name takes 4 + 3
        // + 1 = 8 bytes.
        int32_t n;
        if (!long32(n) || n < 0 || n > KVBinStream::kMaxString || int64_t(n) + 1 > left())
            return false;
        s.resize(size_t(n) + 1);
        if (!bytes(s.data(), size_t(n) + 1)) return false;
        // Text after an inner NUL is dropped. The string keeps a terminator of its own, so
        // strlen() stops even when the stored bytes hold no NUL.
        s.resize(std::strlen(s.c_str()));
        return true;
    }

private:
    int m_fd;
    int64_t m_size;
    int64_t m_pos = 0;
};

template <class T>
constexpr bool kIsCode = std::is_same_v<T, unsigned char> || std::is_same_v<T, unsigned short> ||
                         std::is_same_v<T, unsigned int>;

} // namespace

const _KVErrMsg* KVDataBase::_sArrayError = s_table;
static KVMessageTableRegistrar s_register("KVDataBase", &KVDataBase::_sArrayError);

KVDataBase::KVDataBase(KVError* error) : KVFailer(error) {}

KVDataBase::KVDataBase(const KVDataBase& other)
    : KVFailer(other), attributeArray(other.attributeArray), m_fileName(other.m_fileName),
      m_labelFlag(other.m_labelFlag), m_labelValFlag(other.m_labelValFlag),
      m_unknownInteger(other.m_unknownInteger) {
    // Not while the other base's layout may still change.
    other.finishOrders();
    // Size and layout are copied in the body, not in the initialiser list, so that they are taken
    // after finishOrders() has returned. When the other base has an open file, openFile() sets the
    // size again from the copy's own descriptor.
    m_fileSize = other.m_fileSize;
    m_layout = other.m_layout;
    std::memcpy(m_unknownReal, other.m_unknownReal, 8);
    // The open file belongs to one base: the copy opens its own.
    if (other.m_fd >= 0) openFile();
}

KVDataBase& KVDataBase::operator=(const KVDataBase& other) {
    if (this == &other) return *this;
    // The other base's orders are settled before its layout is copied, and this base's file is
    // closed while m_fileName still names it.
    other.finishOrders();
    closeFile();
    KVFailer::operator=(other);
    attributeArray = other.attributeArray;
    m_fileName = other.m_fileName;
    m_labelFlag = other.m_labelFlag;
    m_labelValFlag = other.m_labelValFlag;
    m_fileSize = other.m_fileSize;
    m_layout = other.m_layout;
    m_unknownInteger = other.m_unknownInteger;
    std::memcpy(m_unknownReal, other.m_unknownReal, 8);
    if (other.m_fd >= 0) openFile();
    return *this;
}

KVDataBase::~KVDataBase() {
    // The orders are made durable; no one is left to hear of a failure.
    finishOrders(false);
    closeFile();
}

// Returns 0 even when the file cannot be opened. m_fd is then -1 and the size 0, and
// readExamplesHeader() reports the failure.
int KVDataBase::openFile() {
    m_fd = ::open(m_fileName.c(), O_RDONLY | O_CLOEXEC);
    m_fileSize = 0;
    struct stat st;
    if (m_fd >= 0 && fstat(m_fd, &st) == 0) m_fileSize = st.st_size;
    return 0;
}

// finishOrders() runs while the descriptor is still open. m_fd then goes to -1, so that a second
// call does not close the same descriptor again and readAt() refuses to read.
void KVDataBase::closeFile() {
    finishOrders();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

// The old file is closed before the name changes, so that its pending orders end under its own
// name. A null path becomes an empty name.
int KVDataBase::setExampleFileName(const char* path) {
    closeFile();
    m_fileName = path ? path : "";
    return openFile();
}

// The dictionary is set before the header is read, since the header check compares names and types
// with it. Both label flags go to 1, so later calls with preference 0 give labels.
int KVDataBase::create(const KVAttributeArray& dict, const char* path) {
    m_labelFlag = 1;
    m_labelValFlag = 1;
    setAttributeArray(dict);
    if (int r = setExampleFileName(path)) return r;
    return readExamplesHeader();
}

int KVDataBase::create(KVBinStream& project, const char* path) {
    if (int r = readAttributeArray(project)) return r;
    return openExamples(path);
}

int KVDataBase::openExamples(const char* path) {
    if (int r = setExampleFileName(path)) return r;
    return readExamplesHeader();
}

cstr KVDataBase::getFileErrorMessage(int code) const {
    cstr text(getErrorMessage(code));
    if (m_fileName.len()) text << "\n" << m_fileName.c() << ".";
    return text;
}

int KVDataBase::reportFile(int code) const {
    if (m_error) {
        m_error->nameFile(m_fileName.c());
        m_error->error(getFileErrorMessage(code).c());
    }
    return code;
}

void KVDataBase::setAttributeArray(const KVAttributeArray& dict) {
    if (&dict != &attributeArray) attributeArray = dict;
}

// Writes what readAttributeArray() expects: the count, then name, label and type of each
// attribute, followed by a value count with pairs of name and label for a symbolic type, or by two
// doubles for another. A replacement dictionary stays in the base even if the writing fails
// afterwards.
int KVDataBase::saveAttributeArray(KVBinStream& out, KVAttributeArray* replacement) {
    if (replacement) setAttributeArray(*replacement);
    const KVAttributeArray& d = attributeArray;
    if (out.write(d.getCount())) return report(kWriteError);
    for (int32_t i = 0; i < d.getCount(); ++i) {
        if (out.write(cstr(d.names[i])) || out.write(cstr(d.labels[i])) || out.write(d.types[i]))
            return report(kWriteError);
        if (KVIsSymbolicType(d.types[i])) {
            const KVStrList& vn = *d.valueNames[i];
            const KVStrList& vl = *d.valueLabels[i];
            int32_t k = static_cast<int32_t>(vn.getCount());
            if (out.write(k)) return report(kWriteError);
            for (int32_t v = 0; v < k; ++v) {
                // The label list may be shorter than the names. With 3 names and 2 labels the
                // third pair gets an empty label, so the reader still finds complete pairs.
                const char* label = v < vl.getCount() ? vl[v] : "";
                if (out.write(cstr(vn[v])) || out.write(cstr(label))) return report(kWriteError);
            }
        } else {
            const T_KVList<double>& r = *d.ranges[i];
            double lo = r.getCount() > 0 ? r[0] : 0.0;
            double hi = r.getCount() > 1 ? r[1] : 0.0;
            if (out.write(lo) || out.write(hi)) return report(kWriteError);
        }
    }
    return 0;
}

// Fills the array in place after clearing it, so a failed read leaves the attributes read so far
// and not the old dictionary. A count of 0 or below gives an empty one.
int KVDataBase::readAttributeArray(KVBinStream& in) {
    KVAttributeArray& d = attributeArray;
    d.clear();
    int32_t n;
    if (in.read(n)) return report(kReadError);
    cstr name, label;
    for (int32_t i = 0; i < n; ++i) {
        int32_t type;
        if (in.read(name) || in.read(label) || in.read(type)) return report(kReadError);
        int32_t obj = d.addObject(name.c(), label.c(), type);
        if (KVIsSymbolicType(type)) {
            int32_t k;
            if (in.read(k)) return report(kReadError);
            for (int32_t v = 0; v < k; ++v) {
                if (in.read(name) || in.read(label)) return report(kReadError);
                d.valueNames[obj]->add(name.c());
                d.valueLabels[obj]->add(label.c());
            }
        } else {
            double lo, hi;
            if (in.read(lo) || in.read(hi)) return report(kReadError);
            // No value is NaN, so no range bound is.
            if (std::isnan(lo) || std::isnan(hi)) return report(kInvalidData);
            d.ranges[obj]->push(lo);
            d.ranges[obj]->push(hi);
        }
    }
    return 0;
}

// Reads the header into a local layout and replaces m_layout and the unknown markers at the very
// end, so a refused file leaves the earlier ones in place. The dictionary must be set and the file
// open before the call.
int KVDataBase::readExamplesHeader() {
    if (m_fd < 0) return report(kReadError);
    if (m_fileSize > INT32_MAX) return report(kTooLarge);
    HeaderReader in(m_fd, m_fileSize);
    Layout l;
    char tag[KVDataFile::kTagLength];
    if (!in.bytes(tag, sizeof tag) || std::memcmp(tag, KVDataFile::kTag, sizeof tag) != 0)
        return report(kWrongFormat);
    int32_t order;
    if (!in.long32(order)) return report(kReadError);
    if (order != KVDataFile::kByteOrder) return report(kWrongFormat);
    int32_t unknownInteger;
    unsigned char unknownReal[8];
    if (!in.long32(unknownInteger) || !in.bytes(unknownReal, 8)) return report(kReadError);
    const int32_t n = attributeArray.getCount();
    int32_t fileCount;
    if (!in.long32(fileCount)) return report(kReadError);
    if (fileCount != n) return report(kInvalidData);
    std::string name;
    for (int32_t i = 0; i < n; ++i) {
        int32_t type, offset;
        if (!in.text(name)) return report(kReadError);
        if (name != attributeArray.getName(i)) return report(kInvalidData);
        if (!in.long32(type)) return report(kReadError);
        if (type != attributeArray.getType(i)) return report(kInvalidData);
        if (!in.long32(offset)) return report(kReadError);
        l.recordOffsets.push_back(offset);
        l.recordTypes.push_back(type);
    }
    int32_t setCount;
    // The section offset names the byte just after itself: when its 4 bytes start at 300, it must
    // hold 304.
    if (!in.long32(l.recordSize) || !in.long32(l.setSectionOffset)) return report(kReadError);
    // The set section is rewritten in place at this offset: it must be where it was read.
    if (l.setSectionOffset != in.pos()) return report(kInvalidData);
    if (!in.long32(setCount)) return report(kReadError);
    // A record must hold its weight and every value inside it.
    if (l.recordSize < 8) return report(kInvalidData);
    // The first 8 bytes of a record are its weight, so a field starts at 8 or later. With a record
    // size of 20, a double at offset 12 ends at 20 and fits, while one at 16 is refused. The
    // 64-bit sum keeps a large offset from wrapping.
    for (int32_t i = 0; i < n; ++i) {
        int64_t o = l.recordOffsets[size_t(i)];
        if (o < 8 || o + KVDataFile::fieldWidth(attributeArray.getType(i)) > l.recordSize)
            return report(kInvalidData);
    }
    if (setCount < 1) return report(kInvalidData);
    // Each set entry takes at least 17 + 4N bytes: refuse a count the file cannot hold.
    if (int64_t(setCount) * (17 + 4 * int64_t(n)) > in.left()) return report(kReadError);
    for (int32_t s = 0; s < setCount; ++s) {
        int32_t count, data;
        if (!in.text(name) || !in.long32(count) || !in.long32(data)) return report(kReadError);
        std::vector<int32_t> sorted(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            if (!in.long32(sorted[size_t(i)])) return report(kReadError);
        // A set's id is its position in the file, so id 0 is the set of all records.
        l.setIds.push_back(s);
        l.setNames.push_back(name);
        l.recordCounts.push_back(count);
        l.dataOffsets.push_back(data);
        l.sortedOffsets.push_back(std::move(sorted));
    }
    // There is one offset more than there are sets: segment s runs from dataOffsets[s] to
    // dataOffsets[s + 1], and this number closes the last segment.
    int32_t end;
    if (!in.long32(end)) return report(kReadError);
    l.dataOffsets.push_back(end);

    // Every segment lies after the set section, in set order, inside the file; set 0 holds
    // its records, the others their numbers and weights; cached orders lie in their segment.
    const int64_t headerEnd = in.pos();
    if (end > m_fileSize) return report(kInvalidData);
    for (int32_t s = 0; s < setCount; ++s) {
        int64_t from = l.dataOffsets[size_t(s)], to = l.dataOffsets[size_t(s) + 1];
        int64_t count = l.recordCounts[size_t(s)];
        if (from < headerEnd || to < from || count < 0) return report(kInvalidData);
        // A record of set 0 takes recordSize bytes; in another set it takes a 4-byte number and an
        // 8-byte weight, so 100 records need 1200 bytes. A segment may be longer than that, which
        // leaves room for cached orders.
        int64_t need = s == 0 ? count * l.recordSize : count * 12;
        if (s == 0 && need > INT32_MAX) return report(kTooLarge);
        if (need > to - from) return report(kInvalidData);
        // An offset of -1 means that no order is cached for the attribute. Other offsets count
        // from the start of the segment, and at least 8 bytes must remain after them.
        for (int32_t off : l.sortedOffsets[size_t(s)])
            if (off != -1 && (off < 0 || from + off + 8 > to)) return report(kInvalidData);
    }
    m_layout = std::move(l);
    m_unknownInteger = unknownInteger;
    std::memcpy(m_unknownReal, unknownReal, 8);
    return 0;
}

// Writes the first part of the header in the order in which readExamplesHeader() reads it, and
// moves the data offsets in m_layout to suit its new length. writeExampleSetDefinition() has to
// come after it, because it writes the moved offsets.
int KVDataBase::writeAttributesDefinition(KVBinStream& out) {
    const int32_t n = attributeArray.getCount();
    if (out.writeTag(KVDataFile::kTag) || out.write(KVDataFile::kByteOrder) ||
        out.write(m_unknownInteger) || out.writeBuf(m_unknownReal, 8) || out.write(n))
        return report(kWriteError);
    for (int32_t i = 0; i < n; ++i) {
        if (out.write(cstr(attributeArray.getName(i))) || out.write(attributeArray.getType(i)) ||
            out.write(m_layout.recordOffsets[size_t(i)]))
            return report(kWriteError);
    }
    if (out.write(m_layout.recordSize)) return report(kWriteError);
    int32_t p;
    if (out.tell(p)) return report(kWriteError);
    // p is where the offset field goes, so the set section starts at p + 4. With p = 246 and an
    // old offset of 200 the shift is 50, and a segment at 1000 moves to 1050. Writing again at the
    // same place gives a shift of 0.
    const int32_t shift = (p + 4) - m_layout.setSectionOffset;
    for (int32_t& d : m_layout.dataOffsets)
        d += shift;
    m_layout.setSectionOffset = p + 4;
    if (out.write(m_layout.setSectionOffset)) return report(kWriteError);
    return 0;
}

// Needs a layout that was read from a header: dataOffsets then has one entry more than there are
// sets, and back() is the end of the last segment.
int KVDataBase::writeExampleSetDefinition(KVBinStream& out) {
    const Layout& l = m_layout;
    if (out.write(static_cast<int32_t>(l.setIds.size()))) return report(kWriteError);
    for (size_t s = 0; s < l.setIds.size(); ++s) {
        if (out.write(cstr(l.setNames[s].c_str())) || out.write(l.recordCounts[s]) ||
            out.write(l.dataOffsets[s]))
            return report(kWriteError);
        for (int32_t off : l.sortedOffsets[s])
            if (out.write(off)) return report(kWriteError);
    }
    if (out.write(l.dataOffsets.back())) return report(kWriteError);
    return 0;
}

void KVDataBase::getAttributes(T_KVList<int32_t>& out) const {
    out.clear();
    for (int32_t i = 0; i < getAttCount(); ++i)
        out.push(i);
}

double KVDataBase::minValue(int32_t a) const {
    if (KVIsSymbolicType(attributeType(a))) return 0.0;
    const T_KVList<double>& r = *attributeArray.ranges[a];
    return r.getCount() > 0 ? r[0] : 0.0;
}

// Symbolic values are codes from 0 up: 3 value names give a maximum of 2, and no names give -1.
// For other types a missing upper bound counts as 0.0.
double KVDataBase::maxValue(int32_t a) const {
    if (KVIsSymbolicType(attributeType(a)))
        return double(attributeArray.valueNames[a]->getCount()) - 1;
    const T_KVList<double>& r = *attributeArray.ranges[a];
    return r.getCount() > 1 ? r[1] : 0.0;
}

int32_t KVDataBase::domainSize(int32_t a) const {
    if (KVIsSymbolicType(attributeType(a)))
        return static_cast<int32_t>(attributeArray.valueNames[a]->getCount());
    return 2;
}

// Preference 2 asks for the label and 0 follows the base's flag; other preferences give the name.
// The value texts use the same numbers with m_labelValFlag.
void KVDataBase::attributeName(int32_t a, cstr& out, namePref p) const {
    bool label = p == 2 || (p == 0 && m_labelFlag == 1);
    out = label ? attributeArray.getLabel(a) : attributeArray.getName(a);
}

int32_t KVDataBase::attributeIdent(const char* text, namePref p) const {
    bool label = p == 2 || (p == 0 && m_labelFlag == 1);
    for (int32_t i = 0; i < getAttCount(); ++i)
        if (strcasequal(label ? attributeArray.getLabel(i) : attributeArray.getName(i),
                        text ? text : ""))
            return i;
    return -1;
}

void KVDataBase::getNumAttributes(KVStrList& out, namePref p) const {
    out.clear();
    bool label = p == 2 || (p == 0 && m_labelFlag);
    for (int32_t i = 0; i < getAttCount(); ++i)
        if (!KVIsSymbolicType(attributeType(i)))
            out.add(label ? attributeArray.getLabel(i) : attributeArray.getName(i));
}

void KVDataBase::getSymbAttributes(KVStrList& out, namePref p) const {
    out.clear();
    bool label = p == 2 || (p == 0 && m_labelFlag);
    for (int32_t i = 0; i < getAttCount(); ++i)
        if (KVIsSymbolicType(attributeType(i)))
            out.add(label ? attributeArray.getLabel(i) : attributeArray.getName(i));
}

void KVDataBase::valueName(int32_t a, int32_t v, cstr& out, nameValPref p) const {
    const KVStrList& names = *attributeArray.valueNames[a];
    const KVStrList& labels = *attributeArray.valueLabels[a];
    if (v < 0 || v >= names.getCount()) {
        out = "?";
        return;
    }
    bool label = p == 2 || (p == 0 && m_labelValFlag);
    out = (label && v < labels.getCount()) ? labels[v] : names[v];
}

namespace {

// Blanks and one '+' may lead; the number must fill the rest of the text.
template <class T, class Form> bool parseWhole(const char* text, T& v, Form form) {
    const char* s = text;
    while (KVIsSpace(static_cast<unsigned char>(*s)))
        ++s;
    // std::from_chars takes no leading plus sign, so it is skipped here. In "+-5" the plus stays,
    // and the parse fails instead of giving -5.
    if (*s == '+' && s[1] != '-') ++s;
    auto r = std::from_chars(s, s + std::strlen(s), v, form);
    // The error code refuses numbers outside the range of T, and the test of the end refuses "12 "
    // and "12x". An empty text fails too.
    return r.ec == std::errc() && !*r.ptr && r.ptr != s;
}

// Fills a duration format: %H %M %S two digits, %#d the days; other text stays.
void formatDuration(const char* fmt, long long days, int h, int m, int s, char* buf, size_t size) {
    std::string out;
    char num[32];
    for (const char* p = fmt ? fmt : ""; *p; ++p) {
        if (p[0] == '%' && (p[1] == 'H' || p[1] == 'M' || p[1] == 'S')) {
            int v = p[1] == 'H' ? h : p[1] == 'M' ? m : s;
            std::snprintf(num, sizeof num, "%02d", v);
            out += num;
            ++p;
        } else if (p[0] == '%' && p[1] == '#' && p[2] == 'd') {
            std::snprintf(num, sizeof num, "%lld", days);
            out += num;
            p += 2;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    std::snprintf(buf, size, "%s", out.c_str());
}

// "%g" without the locale's decimal separator.
void formatG(double x, char* buf, size_t size) {
    auto r = std::to_chars(buf, buf + size - 1, x, std::chars_format::general, 6);
    *r.ptr = 0;
}

} // namespace

// buf must hold 256 bytes. The lowest bit of flags shows a value of a date type as a length of
// time instead of a moment; other types ignore it and go through formatG().
void KVDataBase::valueName(int32_t a, double x, char* buf, int flags) const {
    int32_t type = attributeType(a);
    if (type >= kKVDate && type <= kKVDateTime) {
        if (!std::isfinite(x) || std::fabs(x) > 1e7) {
            std::snprintf(buf, 256, "...");
        } else if (flags & 1) {
            // The number counts days, so 2.25 splits into 2 whole days and a quarter of a day.
            // trunc() rounds toward zero, so -2.25 gives -2 and -0.25.
            double whole = std::trunc(x);
            int h, m, s;
            KVOleTimeOfDay(x - whole, h, m, s);
            long long d = static_cast<long long>(whole);
            const char* fmt = d == 0 ? gIndText[49] : d == 1 ? gIndText[47] : gIndText[48];
            formatDuration(fmt, d, h, m, s, buf, 256);
        } else if (type == kKVTime) {
            int y, mo, d, h, m, sec;
            if (KVExplodeOLEDate(x, y, mo, d, h, m, sec))
                std::snprintf(buf, 256, "%02d:%02d:%02d", h, m, sec);
            else
                std::snprintf(buf, 256, "...");
        } else {
            // The desktop's short date form, as every other date of the program.
            std::ostringstream text;
            KVFormatOLEDate(text, x);
            std::snprintf(buf, 256, "%s", text.str().c_str());
        }
        return;
    }
    formatG(x, buf, 256);
}

// For a symbolic attribute the double holds a code, and its fraction is cut: 2.7 names value 2. A
// type outside both groups leaves out unchanged.
void KVDataBase::valueName(int32_t a, double x, cstr& out, int flags, nameValPref p) const {
    int32_t type = attributeType(a);
    if (KVIsSymbolicType(type)) {
        // Outside the range of a code the value names nothing.
        int32_t v = (std::isfinite(x) && std::fabs(x) < 2e9) ? static_cast<int32_t>(x) : -1;
        valueName(a, v, out, p);
    } else if (type >= kKVInteger && type <= kKVDateTime) {
        char buf[256];
        valueName(a, x, buf, flags);
        out = buf;
    }
}

int32_t KVDataBase::name2Value(int32_t a, const char* text, nameValPref p) const {
    bool label = p == 2 || (p == 0 && m_labelValFlag);
    const KVStrList& list = label ? *attributeArray.valueLabels[a] : *attributeArray.valueNames[a];
    for (int32_t v = 0; v < list.getCount(); ++v)
        if (strcasequal(list[v], text ? text : "")) return v;
    return -1;
}

// out is written on success only. kNotAValue comes back without a report from this method, so the
// caller decides what a text that fits no value means.
int KVDataBase::string2Value(int32_t a, const char* text, double& out, nameValPref p) const {
    if (!text) return kNotAValue;
    int32_t type = attributeType(a);
    switch (type) {
    case kKVSymbolic:
    case kKVOrderedSymbolic: {
        int32_t v = name2Value(a, text, p);
        if (v < 0) return kNotAValue;
        out = v;
        return 0;
    }
    case kKVInteger: {
        int32_t v;
        if (!parseWhole(text, v, 10)) return kNotAValue;
        out = v;
        return 0;
    }
    case kKVReal: {
        double v;
        // Infinities and NaN are no values of a column.
        if (!parseWhole(text, v, std::chars_format::general) || !std::isfinite(v))
            return kNotAValue;
        out = v;
        return 0;
    }
    case kKVDate:
    case kKVTime:
    case kKVDateTime: {
        double v;
        if (!KVOleDateParse(text, KVOleDatePartsOf(type), v)) return kNotAValue;
        out = v;
        return 0;
    }
    default:
        return kNotAValue;
    }
}

void KVDataBase::getDomain(int32_t a, KVStrList& out, nameValPref p) const {
    if (KVIsSymbolicType(attributeType(a))) {
        bool label = p == 2 || (p == 0 && m_labelValFlag);
        out = label ? *attributeArray.valueLabels[a] : *attributeArray.valueNames[a];
        return;
    }
    out.clear();
    cstr s;
    s.set(minValue(a));
    out.add(s.c());
    s.set(maxValue(a));
    out.add(s.c());
}

// The pattern is a NaN, which compares unequal even to itself, so isUnknown() has to compare bits.
float KVDataBase::unknownFloat() {
    return std::bit_cast<float>(uint32_t(0xFFFFFFFF));
}
double KVDataBase::unknownDouble() {
    return KVDataFile::unknownReal();
}

int KVDataBase::isUnknown(float v) const {
    return std::bit_cast<uint32_t>(v) == 0xFFFFFFFFu ? 1 : 0;
}

// Compares with the marker of the file, not with unknownDouble(). The value's bytes are laid out
// lowest first, as in the file, so the result does not depend on the machine's byte order.
int KVDataBase::isUnknown(double v) const {
    unsigned char b[8];
    uint64_t bits = std::bit_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<unsigned char>(bits >> (8 * i));
    return std::memcmp(b, m_unknownReal, 8) == 0 ? 1 : 0;
}

bool KVDataBase::isFileUnknown(const unsigned char* bytes8) const {
    return std::memcmp(bytes8, m_unknownReal, 8) == 0;
}

void KVDataBase::getExampleSetId(T_KVList<int32_t>& out) const {
    out.clear();
    for (int32_t id : m_layout.setIds)
        out.push(id);
}

void KVDataBase::getExampleSetNames(KVStrList& out) const {
    out.clear();
    for (const std::string& s : m_layout.setNames)
        out.add(s.c_str());
}

void KVDataBase::getExampleSetName(int32_t id, cstr& out) const {
    int i = getId(id);
    out = i < 0 ? "" : m_layout.setNames[size_t(i)].c_str();
}

int KVDataBase::getId(int32_t id) const {
    for (size_t i = 0; i < m_layout.setIds.size(); ++i)
        if (m_layout.setIds[i] == id) return static_cast<int>(i);
    return -1;
}

int32_t KVDataBase::getExamplesNumber(int32_t set) const {
    int i = getId(set);
    return i < 0 ? 0 : m_layout.recordCounts[size_t(i)];
}

bool KVDataBase::readAt(int64_t offset, void* buf, size_t n) const {
    return m_fd >= 0 && offset >= 0 && KVDataFile::readAt(m_fd, offset, buf, n);
}

// Takes an index from getId(), not a set id. Record numbers start at 1.
int KVDataBase::readRecordNumbers(int index, T_KVList<int32_t>& out) {
    const int32_t count = m_layout.recordCounts[size_t(index)];
    out.clear();
    // Set 0 is all records in file order, so its numbers are counted out as 1, 2, 3 and so on
    // without a read.
    if (index == 0) {
        // Every number is written: the list is not cleared first.
        out.expandLimit(count);
        int32_t* p = out.getList();
        for (int32_t k = 0; k < count; ++k)
            p[k] = k + 1;
        out.setFilledCount(count > 0 ? count : 0);
        return 0;
    }
    std::vector<unsigned char> buf(size_t(count) * 4);
    if (!readAt(m_layout.dataOffsets[size_t(index)], buf.data(), buf.size()))
        return report(kReadError);
    const int32_t all = m_layout.recordCounts[0];
    out.alloc(count);
    int32_t* p = out.getList();
    for (int32_t j = 0; j < count; ++j) {
        int32_t k = getLE32(&buf[size_t(j) * 4]);
        // getValueList() uses the number less 1 as an index into a full column, so one out of
        // range must not leave this method. The list is emptied along with the error.
        if (k < 1 || k > all) {
            out.clear();
            return report(kInvalidData);
        }
        p[j] = k;
    }
    return 0;
}

int KVDataBase::getExamples(int32_t set, T_KVList<int32_t>& out) {
    int i = getId(set);
    if (i < 0) return report(kUnknownSet);
    return readRecordNumbers(i, out);
}

// Calls fn with a pointer to each record of set 0, in file order. The pointer is good only during
// the call, because the next block overwrites the buffer. When a read fails, fn has already seen
// the records of the earlier blocks, so the caller's output is partly filled.
template <class Fn> int KVDataBase::forEachRecord(Fn&& fn) {
    const int64_t r = m_layout.recordSize;
    const int32_t count = m_layout.recordCounts[0];
    // Records of 40 bytes give 1048576 / 40 = 26214 to a block, and a record larger than a block
    // still gives 1. For a small file the buffer is cut to the record count.
    const int64_t perBlock = std::max<int64_t>(1, int64_t(kBlockBytes) / r);
    std::unique_ptr<unsigned char[]> buf(
        new unsigned char[size_t(std::min<int64_t>(perBlock, std::max(count, 1)) * r)]);
    int64_t at = m_layout.dataOffsets[0];
    for (int32_t done = 0; done < count;) {
        int32_t n = static_cast<int32_t>(std::min<int64_t>(perBlock, count - done));
        if (!readAt(at, buf.get(), size_t(n * r))) return report(kReadError);
        for (int32_t j = 0; j < n; ++j)
            fn(buf.get() + j * r);
        done += n;
        at += n * r;
    }
    return 0;
}

// Set 0 keeps a weight in the first 8 bytes of each record. In another set the weights follow the
// 4-byte numbers: with 100 records they start 400 bytes into the segment.
int KVDataBase::getFrequencies(int32_t set, T_KVList<double>& out) {
    int i = getId(set);
    if (i < 0) return report(kUnknownSet);
    out.clear();
    const int32_t count = m_layout.recordCounts[size_t(i)];
    out.alloc(count);
    out.clear();
    if (i == 0) return forEachRecord([&](const unsigned char* rec) { out.push(getLEDouble(rec)); });
    std::vector<unsigned char> buf(size_t(count) * 8);
    if (!readAt(int64_t(m_layout.dataOffsets[size_t(i)]) + 4 * int64_t(count), buf.data(),
                buf.size()))
        return report(kReadError);
    for (int32_t j = 0; j < count; ++j)
        out.push(getLEDouble(&buf[size_t(j) * 8]));
    return 0;
}

namespace {

// Turns a record's field into a column value of type T; unknownCode is the value-code unknown.
template <class T> struct ColumnValue {
    static T get(const unsigned char* field, bool wide, bool unknown, T unknownValue) {
        if (unknown) return unknownValue;
        if constexpr (std::is_floating_point_v<T>) {
            return wide ? static_cast<T>(getLEDouble(field)) : static_cast<T>(getLE32(field));
        } else {
            // A narrow type keeps the low bits: 300 in an 8-bit column becomes 44. The caller has
            // to pick a type that holds all the codes of the attribute.
            return static_cast<T>(static_cast<uint32_t>(getLE32(field)));
        }
    }
};

// The argument matters to the code types only. The signed types give up their lowest number, such
// as -128 in 8 bits, so that number in the file cannot be told from an unknown in the column.
template <class T> T columnUnknown(int64_t unknownCode) {
    if constexpr (kIsCode<T>) {
        return static_cast<T>(static_cast<uint32_t>(unknownCode));
    } else if constexpr (std::is_same_v<T, float>) {
        return KVDataBase::unknownFloat();
    } else if constexpr (std::is_same_v<T, double>) {
        return KVDataBase::unknownDouble();
    } else if constexpr (sizeof(T) == 1) {
        return static_cast<T>(-128);
    } else if constexpr (sizeof(T) == 2) {
        return static_cast<T>(-32768);
    } else {
        return static_cast<T>(INT32_MIN);
    }
}

} // namespace

template <class T> int KVDataBase::readColumn0(int32_t a, T_KVList<T>& out) {
    const int32_t offset = m_layout.recordOffsets[size_t(a)];
    const int32_t type = attributeType(a);
    // Only the double and float columns read the double field of types 3 to 6.
    const bool wide = std::is_floating_point_v<T> && KVDataFile::fieldWidth(type) == 8;
    const T unknown = columnUnknown<T>(unknownCodeAfter(maxValue(a)));
    out.clear();
    out.alloc(m_layout.recordCounts[0]);
    out.clear();
    return forEachRecord([&](const unsigned char* rec) {
        const unsigned char* f = rec + offset;
        // The raw field is tested before it is converted, because a narrowed marker could look
        // like an ordinary value.
        bool isUnknown = wide ? isFileUnknown(f) : isFileUnknown(getLE32(f));
        out.push(ColumnValue<T>::get(f, wide, isUnknown, unknown));
    });
}

// For a set other than 0 the whole column is read first and the set's members are then picked from
// it, so the time and memory follow the size of the file, not of the set.
template <class T> int KVDataBase::getValueList(int32_t a, int32_t set, T_KVList<T>& out) {
    int i = getId(set);
    if (i < 0) return report(kUnknownSet);
    if (!validAttribute(a)) return report(kInternalError);
    if (i == 0) return readColumn0(a, out);
    T_KVList<T> all(16, 16);
    if (int r = readColumn0(a, all)) return r;
    T_KVList<int32_t> records(16, 16);
    if (int r = readRecordNumbers(i, records)) return r;
    out.clear();
    out.alloc(records.getCount());
    out.clear();
    // Record numbers start at 1, so record 5 is all[4]. readRecordNumbers() has kept them within
    // the column.
    for (int32_t j = 0; j < records.getCount(); ++j)
        out.push(all[records[j] - 1]);
    return 0;
}

// The template's body is in this source file, so other files can link only with the element types
// instantiated here.
template int KVDataBase::getValueList(int32_t, int32_t, T_KVList<unsigned char>&);
template int KVDataBase::getValueList(int32_t, int32_t, T_KVList<signed char>&);
template int KVDataBase::getValueList(int32_t, int32_t, T_KVList<char>&);
template int KVDataBase::getValueList(int32_t, int32_t, T_KVList<unsigned short>&);
template int KVDataBase::getValueList(int32_t, int32_t, T_KVList<short>&);
template int KVDataBase::getValueList(int32_t, int32_t, T_KVList<unsigned int>&);
template int KVDataBase::getValueList(int32_t, int32_t, T_KVList<int>&);
template int KVDataBase::getValueList(int32_t, int32_t, T_KVList<float>&);
template int KVDataBase::getValueList(int32_t, int32_t, T_KVList<double>&);

// Values come in the order of the list, or in that of the sorted copy when sortFirst is set; they
// then no longer line up with the caller's own list. After a failed read, out holds the values of
// the runs before it.
int KVDataBase::getValueList(int32_t a, const T_KVList<int32_t>& records, T_KVList<double>& out,
                             int sortFirst) {
    if (!validAttribute(a)) return report(kInternalError);
    T_KVList<int32_t> order(records);
    if (sortFirst) sortExamplesList(order);
    out.clear();
    out.alloc(order.getCount());
    out.clear();
    const int32_t type = attributeType(a);
    const bool wide = KVDataFile::fieldWidth(type) == 8;
    const int64_t r = m_layout.recordSize;
    const int64_t base = int64_t(m_layout.dataOffsets[0]) + m_layout.recordOffsets[size_t(a)];
    const int32_t width = wide ? 8 : 4;
    // Records that follow one another closely in the list's order are read in one block.
    std::vector<unsigned char> block;
    for (int32_t j = 0; j < order.getCount();) {
        const int32_t k = order[j];
        if (k < 1 || k > m_layout.recordCounts[0]) return report(kReadError);
        int32_t last = j, highest = k;
        // A run grows while the next number is not below its first one and the field still ends
        // within a block. With r = 100 and doubles, the list 5, 9, 7, 3 gives a run of 5, 9, 7
        // that spans (9 - 5) * 100 + 8 = 408 bytes, and 3 begins another. A number above the
        // record count ends the run and is refused on the next turn.
        while (last + 1 < order.getCount() && order[last + 1] >= k &&
               order[last + 1] <= m_layout.recordCounts[0] &&
               (int64_t(order[last + 1]) - k) * r + width <= int64_t(kBlockBytes))
            highest = std::max(highest, order[++last]);
        const int64_t span = (int64_t(highest) - k) * r + width;
        block.resize(size_t(span));
        if (!readAt(base + int64_t(k - 1) * r, block.data(), block.size()))
            return report(kReadError);
        for (; j <= last; ++j) {
            // The block starts at the field of record k, so the distance from k gives the place.
            // The file's marker comes out as unknownDouble(), whatever the width of the field.
            const unsigned char* f = block.data() + (int64_t(order[j]) - k) * r;
            if (wide)
                out.push(isFileUnknown(f) ? unknownDouble() : getLEDouble(f));
            else
                out.push(isFileUnknown(getLE32(f)) ? unknownDouble() : double(getLE32(f)));
        }
    }
    return 0;
}

// Appends to texts without clearing it; KVDBRecord::get() clears it first. The record, the objects
// and the read are all checked before a text is added, so a failure leaves texts as it was.
int KVDataBase::getValueList(const T_KVList<int32_t>& objects, int32_t record, KVStrList& texts) {
    if (record < 1 || record > m_layout.recordCounts[0]) return report(kReadError);
    for (int32_t j = 0; j < objects.getCount(); ++j)
        if (!validAttribute(objects[j])) return report(kInternalError);
    // The buffer holds the whole record, whatever its size.
    std::vector<unsigned char> rec(size_t(m_layout.recordSize));
    if (!readAt(int64_t(m_layout.dataOffsets[0]) + int64_t(record - 1) * m_layout.recordSize,
                rec.data(), rec.size()))
        return report(kReadError);
    cstr text;
    char buf[256];
    for (int32_t j = 0; j < objects.getCount(); ++j) {
        int32_t a = objects[j];
        int32_t type = attributeType(a);
        const unsigned char* f = rec.data() + m_layout.recordOffsets[size_t(a)];
        if (KVDataFile::fieldWidth(type) == 4) {
            int32_t v = getLE32(f);
            if (isFileUnknown(v))
                text = "";
            else if (KVIsSymbolicType(type))
                valueName(a, v, text, 1);
            else
                text.set(static_cast<long>(v));
        } else if (isFileUnknown(f)) {
            text = "";
        } else if (type == kKVReal) {
            text.set(getLEDouble(f));
        } else {
            valueName(a, getLEDouble(f), buf, 0);
            text = buf;
        }
        texts.add(text.c());
    }
    return 0;
}

namespace {

// One column's share of a block of records: a tight loop per storage, stride R.
template <class T, bool Wide, bool Code>
void fillColumn(T* dst, const unsigned char* block, int32_t n, int64_t r, int32_t offset,
                int32_t unknownInteger, const unsigned char* unknownReal, T unknown) {
    // f points at the field in the first record and moves on by a whole record, r bytes, for each
    // value. Wide tells whether the field has 8 bytes or 4.
    const unsigned char* f = block + offset;
    if constexpr (Wide) {
        // A null marker means that no unknown is looked for, as with the weights, and the values
        // are copied without a test.
        if (!unknownReal) {
            for (int32_t j = 0; j < n; ++j, f += r)
                dst[j] = static_cast<T>(getLEDouble(f));
            return;
        }
    }
    // The markers are compared as bits, because a NaN would not equal itself as a double.
    const uint64_t marker = unknownReal ? getLE64(unknownReal) : 0;
    // When the file's marker is the column's own unknown, a value needs no test.
    if constexpr (Wide && std::is_same_v<T, double>) {
        if (marker == std::bit_cast<uint64_t>(unknown)) {
            for (int32_t j = 0; j < n; ++j, f += r)
                dst[j] = getLEDouble(f);
            return;
        }
    }
    if constexpr (!Wide && std::is_same_v<T, int>) {
        if (unknownInteger == unknown) {
            for (int32_t j = 0; j < n; ++j, f += r)
                dst[j] = getLE32(f);
            return;
        }
    }
    for (int32_t j = 0; j < n; ++j, f += r) {
        if constexpr (Wide) {
            uint64_t bits = getLE64(f);
            dst[j] = bits == marker ? unknown : static_cast<T>(std::bit_cast<double>(bits));
        } else {
            int32_t v = getLE32(f);
            dst[j] = v == unknownInteger ? unknown : static_cast<T>(v);
        }
    }
}

// Cuts a list filled ahead to its first n values.
template <class T> void keepFirst(T_KVList<T>* list, int32_t n) {
    // Relies on clear() leaving the elements in place: push number j writes element j back to
    // where it was read.
    list->clear();
    for (int32_t j = 0; j < n; ++j)
        list->push((*list)[j]);
}

} // namespace

// Loads several columns, and the weights if asked, in one pass over the file. storage[a] gives the
// element type for attribute a, and columns[a] must point to a T_KVList of just that type, since
// the pointer is cast without a check. Attributes beyond the end of storage are not loaded.
int KVDataBase::getValueLists(int32_t set, const T_KVList<int32_t>& storage, void** columns,
                              T_KVList<double>* weights, const Parallel& parallel) {
    const int32_t n = getAttCount();
    struct Column {
        int32_t code;
        int32_t offset;
        int64_t unknownCode;
        void* list;
        bool wide; // the object's field is a double
    };
    std::vector<Column> cols;
    for (int32_t a = 0; a < n && a < storage.getCount(); ++a) {
        int32_t code = storage[a];
        if (code == kNotLoaded) continue;
        if (code < kNotLoaded || code > kDouble) return report(kInternalError);
        cols.push_back({code, m_layout.recordOffsets[size_t(a)], unknownCodeAfter(maxValue(a)),
                        columns[a], KVDataFile::fieldWidth(attributeType(a)) == 8});
    }
    int i = getId(set);
    if (i < 0) return report(kUnknownSet);
    // Only the set of all records is loaded this way.
    if (i != 0) return report(kInternalError);
    const int32_t count = m_layout.recordCounts[0];
    // Restores the element type that the void pointer has lost and calls fn with the typed list,
    // so the steps below are written once for all types.
    auto each = [&](auto&& fn) {
        for (Column& c : cols) {
            switch (c.code) {
            case kInt8:
                fn(c, static_cast<T_KVList<char>*>(c.list));
                break;
            case kCode8:
                fn(c, static_cast<T_KVList<unsigned char>*>(c.list));
                break;
            case kInt16:
                fn(c, static_cast<T_KVList<short>*>(c.list));
                break;
            case kCode16:
                fn(c, static_cast<T_KVList<unsigned short>*>(c.list));
                break;
            case kInt32:
                fn(c, static_cast<T_KVList<int>*>(c.list));
                break;
            case kCode32:
                fn(c, static_cast<T_KVList<unsigned int>*>(c.list));
                break;
            case kFloat:
                fn(c, static_cast<T_KVList<float>*>(c.list));
                break;
            case kDouble:
                fn(c, static_cast<T_KVList<double>*>(c.list));
                break;
            }
        }
    };
    // Sized ahead, every value then written (the pages on the threads that fill them), and cut
    // to what was read should a read fail.
    auto size = [count](auto* list) {
        if (list->getCount() == count) return;
        list->clear();
        list->expandLimit(count);
        list->setFilledCount(count);
    };
    each([&](Column&, auto* list) { size(list); });
    if (weights) size(weights);
    const int64_t r = m_layout.recordSize;
    const int64_t perBlock = std::max<int64_t>(1, int64_t(kBlockBytes) / r);
    // The division rounds up: 60000 records at 26214 to a block make 3 blocks. No records make 0
    // blocks and 0 tasks, and readBlocks(), which divides by tasks, is then not called.
    const int64_t blocks = (int64_t(count) + perBlock - 1) / perBlock;
    // Blocks apart fill apart ranges of the columns: several tasks may read at once, each a
    // run of consecutive blocks through a buffer of its own. A failed read keeps the records
    // before the first block that failed, as one pass in order would.
    const int64_t tasks = parallel ? std::min<int64_t>(blocks, 64) : std::min<int64_t>(blocks, 1);
    // Each task writes to its own slot, so no lock is needed. A slot that still holds count means
    // that its task met no failure.
    std::vector<int32_t> failedAt(size_t(tasks), count);
    auto readBlocks = [&](long t) {
        // Spreads the blocks evenly: with 100 blocks and 64 tasks, task 0 gets block 0, task 1
        // gets blocks 1 and 2, and task 63 gets 98 and 99. One task's end is the next one's start,
        // so no block is missed or read twice.
        const int64_t firstBlock = blocks * t / tasks, endBlock = blocks * (t + 1) / tasks;
        int32_t done = static_cast<int32_t>(firstBlock * perBlock);
        const int32_t end = static_cast<int32_t>(std::min<int64_t>(endBlock * perBlock, count));
        std::unique_ptr<unsigned char[]> buf(
            new unsigned char[size_t(std::min<int64_t>(perBlock, std::max(end - done, 1)) * r)]);
        int64_t at = m_layout.dataOffsets[0] + int64_t(done) * r;
        while (done < end) {
            const int32_t blockCount =
                static_cast<int32_t>(std::min<int64_t>(perBlock, end - done));
            if (!readAt(at, buf.get(), size_t(blockCount * r))) {
                failedAt[size_t(t)] = done;
                return;
            }
            // Column by column over slices small enough to stay in the first-level cache, so
            // each record's bytes are fetched from memory once for all the columns.
            constexpr int32_t kSlice = 32;
            for (int32_t s0 = 0; s0 < blockCount; s0 += kSlice) {
                const int32_t m = std::min(kSlice, blockCount - s0);
                const unsigned char* block = buf.get() + s0 * r;
                const int32_t first = done + s0;
                if (weights)
                    fillColumn<double, true, false>(weights->getList() + first, block, m, r, 0, 0,
                                                    nullptr, 0.0);
                each([&](Column& c, auto* list) {
                    using T = std::remove_reference_t<decltype((*list)[0])>;
                    T* dst = list->getList() + first;
                    if constexpr (std::is_floating_point_v<T>) {
                        // A long field read as a real stays inside its 4 bytes.
                        if (c.wide)
                            fillColumn<T, true, false>(dst, block, m, r, c.offset, 0, m_unknownReal,
                                                       columnUnknown<T>(1));
                        else
                            fillColumn<T, false, false>(dst, block, m, r, c.offset,
                                                        m_unknownInteger, nullptr,
                                                        columnUnknown<T>(1));
                    } else if constexpr (kIsCode<T>) {
                        // The unknown of a code column depends on the attribute, so it was worked
                        // out with the column's entry in cols and is passed in.
                        fillColumn<T, false, true>(
                            dst, block, m, r, c.offset, m_unknownInteger, nullptr,
                            static_cast<T>(static_cast<uint32_t>(c.unknownCode)));
                    } else {
                        fillColumn<T, false, false>(dst, block, m, r, c.offset, m_unknownInteger,
                                                    nullptr, columnUnknown<T>(1));
                    }
                });
            }
            done += blockCount;
            at += blockCount * r;
        }
    };
    // parallel must return only after all tasks have ended, because failedAt is read right after
    // it.
    if (tasks > 1)
        parallel(long(tasks), readBlocks);
    else if (tasks == 1)
        readBlocks(0);
    // The lowest failure counts even when later tasks succeeded: failures at 26214 and 78642 keep
    // 26214 records, since values after a gap could not be used.
    const int32_t done =
        failedAt.empty() ? count : *std::min_element(failedAt.begin(), failedAt.end());
    const int result = done < count ? report(kReadError) : 0;
    if (result) {
        // The loaded lists and the weights are cut to the same length, so index j still means the
        // same record in all of them.
        each([&](Column&, auto* list) { keepFirst(list, done); });
        if (weights) keepFirst(weights, done);
    }
    return result;
}
