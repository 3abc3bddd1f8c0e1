// Sorted orders of a record set by one object, cached in the data file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <tuple>
#include <vector>

#include "data/KVDataBase.h"
#include "data/KVDataFile.h"
#include "util/KVQuicksort.h"

namespace {

template <class V> struct Keyed {
    V value;
    int32_t record;
};

// A record number beside an unsigned key whose order is the storage comparator's order: the
// quicksort then makes the same moves on the keys as on the values. 12 bytes for 64-bit keys.
#pragma pack(push, 4)
template <class Key> struct KeyedRecord {
    Key key;
    int32_t record;
};
#pragma pack(pop)
static_assert(sizeof(KeyedRecord<uint64_t>) == 12 && sizeof(KeyedRecord<uint32_t>) == 8);

// Signed storages whose unknown is the type's least value: subtracting it and one more wraps
// the unknown to the greatest key and keeps the order of the others.
template <class V> struct SignedKey {
    uint32_t operator()(V v) const {
        return static_cast<uint32_t>(int64_t(v) - int64_t(std::numeric_limits<V>::min()) - 1);
    }
};

struct CodeKey {
    uint32_t operator()(uint32_t v) const { return v; }
};

// The unknown last, both zeros one key, the others by their bits in sign-magnitude order. A NaN
// other than the unknown has no key (the comparator's answers for it are no order), so
// nanSeen tells the caller to sort with the comparator instead.
struct DoubleKey {
    uint64_t unknown;
    bool* nanSeen;
    uint64_t operator()(double v) const {
        uint64_t bits = std::bit_cast<uint64_t>(v);
        if (bits == unknown) return std::numeric_limits<uint64_t>::max();
        if (v != v) *nanSeen = true;
        if (v == 0) bits = 0;
        return bits >> 63 ? ~bits : bits | uint64_t(1) << 63;
    }
};

// The nearest integer of |x| < 2^51 (ties to even), without a call.
double nearestInteger(double x) {
    constexpr double kShift = 0x1.8p52;
    return (x + kShift) - kShift;
}

// Reals that are all decimals of a few places (k / 10^d exactly, as read from text) have the
// order of their ks, which then sort as 32-bit keys, 8 bytes a record.
struct DecimalKey {
    uint64_t unknown;
    double scale;
    int64_t least;
    uint32_t operator()(double v) const {
        if (std::bit_cast<uint64_t>(v) == unknown) return std::numeric_limits<uint32_t>::max();
        return static_cast<uint32_t>(int64_t(nearestInteger(v * scale)) - least);
    }
};

// The key of the fewest places that gives every known value back exactly, its ks spanning
// less than the unknown's key; false when none does. Distinct values then have distinct ks
// in the same order (k / 10^d only grows with k), equal ones (both zeros too) the same k.
bool decimalKey(const double* column, int32_t n, uint64_t unknown, DecimalKey& key) {
    constexpr int32_t kChunk = 4096; // checked without a branch, a chunk at a time
    constexpr double kSpan = double(std::numeric_limits<uint32_t>::max());
    double scale = 1;
    for (int places = 0; places <= 9; ++places, scale *= 10) {
        double least = std::numeric_limits<double>::infinity(), most = -least;
        bool exact = true;
        for (int32_t from = 0; from < n && exact; from += kChunk) {
            const int32_t to = std::min(n, from + kChunk);
            for (int32_t j = from; j < to; ++j) {
                const double v = column[j];
                const bool isUnknown = std::bit_cast<uint64_t>(v) == unknown;
                const double scaled = v * scale, k = nearestInteger(scaled);
                // A NaN or an infinity fails the first test.
                exact &= isUnknown | ((std::fabs(scaled) < 0x1p51) & (k / scale == v));
                least = std::min(least, isUnknown ? least : k);
                most = std::max(most, isUnknown ? most : k);
            }
            exact = exact && !(most - least >= kSpan);
        }
        if (exact) {
            key = {unknown, scale, least > most ? 0 : int64_t(least)};
            return true;
        }
    }
    return false;
}

// Comparators of the storages: signed storages put their unknown last, value codes sort
// unsigned (the unknown code, the value count, comes after every value).
template <class V> struct SignedOrder {
    V unknown;
    int operator()(const Keyed<V>& x, const Keyed<V>& y) const {
        if (x.value == unknown) return y.value == unknown ? 0 : 1;
        if (y.value == unknown) return -1;
        return x.value < y.value ? -1 : x.value > y.value ? 1 : 0;
    }
};

template <class V> struct CodeOrder {
    int operator()(const Keyed<V>& x, const Keyed<V>& y) const {
        return x.value < y.value ? -1 : x.value > y.value ? 1 : 0;
    }
};

struct DoubleOrder {
    uint64_t unknown;
    int operator()(const Keyed<double>& x, const Keyed<double>& y) const {
        bool ux = std::bit_cast<uint64_t>(x.value) == unknown,
             uy = std::bit_cast<uint64_t>(y.value) == unknown;
        if (ux) return uy ? 0 : 1;
        if (uy) return -1;
        return x.value > y.value ? 1 : x.value >= y.value ? 0 : -1;
    }
};

void putLE32(unsigned char* p, int32_t v) {
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<unsigned char>(uint32_t(v) >> (8 * k));
}

int32_t getLE32(const unsigned char* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                                uint32_t(p[3]) << 24);
}

bool writeAll(int fd, const void* buf, size_t n, int64_t at) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = pwrite(fd, static_cast<const char*>(buf) + done, n - done, at + int64_t(done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        done += size_t(r);
    }
    return true;
}

// Splits the sorted records (column indexes) into known and unknown, numbered from
// firstRecord: the unknown ones are counted off the end.
template <class V, class Sorted, class IsUnknown>
void splitUnknown(const V* column, const std::vector<Sorted>& sorted, T_KVList<int32_t>& known,
                  T_KVList<int32_t>& unknown, IsUnknown isUnknown, int32_t firstRecord) {
    const int32_t n = int32_t(sorted.size());
    int32_t firstUnknown = n;
    while (firstUnknown > 0 && isUnknown(column[sorted[size_t(firstUnknown) - 1].record]))
        --firstUnknown;
    unknown.clear();
    unknown.expandLimit(n - firstUnknown);
    for (int32_t j = firstUnknown; j < n; ++j)
        unknown.push(sorted[size_t(j)].record + firstRecord);
    known.clear();
    known.expandLimit(firstUnknown);
    for (int32_t j = 0; j < firstUnknown; ++j)
        known.push(sorted[size_t(j)].record + firstRecord);
}

// Sorts the n records of set 0 by their column values with the storage's comparator.
template <class V, class Cmp, class IsUnknown>
void orderByColumn(const V* column, int32_t n, T_KVList<int32_t>& known, T_KVList<int32_t>& unknown,
                   Cmp cmp, IsUnknown isUnknown, int32_t firstRecord) {
    std::vector<Keyed<V>> keyed(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j)
        keyed[size_t(j)] = {column[j], j};
    KVQuicksort(keyed.data(), keyed.size(), cmp);
    splitUnknown(column, keyed, known, unknown, isUnknown, firstRecord);
}

struct KeyLess {
    template <class Item> bool operator()(const Item& x, const Item& y) const {
        return x.key < y.key;
    }
};

// The order through the keys, in steps: the keys at once, then the sort in pieces (on any
// threads), then the lists. The sort holds 12 or 8 bytes a record, and the sorted records are
// packed in place before the lists take them.
template <class V, class Key, class IsUnknown>
class KeyedOrder final : public KVDataBase::OrderJob {
public:
    using Item = KeyedRecord<Key>;
    template <class ToKey>
    KeyedOrder(const V* column, int32_t n, ToKey toKey, IsUnknown isUnknown,
               T_KVList<int32_t>* known, T_KVList<int32_t>* unknown, int32_t firstRecord)
        : m_column(column), m_count(n), m_isUnknown(isUnknown), m_known(known), m_unknown(unknown),
          m_firstRecord(firstRecord), m_buffer(std::malloc(sizeof(Item) * size_t(std::max(n, 1)))),
          m_parts(items(), size_t(n), KeyLess{}) {
        if (!m_buffer) throw std::bad_alloc();
        Item* keyed = items();
        for (int32_t j = 0; j < n; ++j)
            keyed[j] = {toKey(column[j]), j};
    }
    kvsort::Part whole() const override { return m_parts.whole(); }
    int sortPart(const kvsort::Part& part, unsigned most, kvsort::Part (&more)[2]) override {
        return m_parts.sortPart(part, most, more);
    }
    void finish(std::vector<uint64_t>* ties) override {
        const int32_t n = m_count;
        const Item* keyed = items();
        int32_t firstUnknown = n;
        while (firstUnknown > 0 && m_isUnknown(m_column[keyed[firstUnknown - 1].record]))
            --firstUnknown;
        // Record j goes to bytes 4j..4j+3, over items already read. Equal keys are equal
        // values: the ties come with this pass, which reads the keys in order, instead of from
        // the values at random.
        unsigned char* packed = static_cast<unsigned char*>(m_buffer.get());
        if (ties) ties->assign(size_t(firstUnknown + 63) / 64, 0);
        uint64_t* word = ties ? ties->data() : nullptr;
        Key previous = n > 0 ? keyed[0].key : Key();
        for (int32_t j = 0; j < n; ++j) {
            const Key key = keyed[j].key;
            const int32_t record = keyed[j].record + m_firstRecord;
            if (word && j < firstUnknown)
                word[j / 64] |= uint64_t(j > 0 && key == previous) << (j % 64);
            previous = key;
            std::memcpy(packed + 4 * size_t(j), &record, 4);
        }
        if (void* smaller = std::realloc(m_buffer.get(), 4 * size_t(std::max(n, 1)))) {
            (void)m_buffer.release();
            m_buffer.reset(smaller);
            packed = static_cast<unsigned char*>(smaller);
        }
        // The unknown records are copied out; the known ones keep the buffer, not a copy.
        const int32_t unknownCount = n - firstUnknown;
        m_unknown->clear();
        m_unknown->expandLimit(unknownCount);
        if (unknownCount > 0)
            std::memcpy(m_unknown->getList(), packed + 4 * size_t(firstUnknown),
                        4 * size_t(unknownCount));
        m_unknown->setFilledCount(unknownCount);
        m_known->adopt(reinterpret_cast<int32_t*>(packed), firstUnknown, std::max(n, 1));
        (void)m_buffer.release();
    }

private:
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };
    Item* items() const { return static_cast<Item*>(m_buffer.get()); }

    const V* m_column;
    int32_t m_count;
    IsUnknown m_isUnknown;
    T_KVList<int32_t>* m_known;
    T_KVList<int32_t>* m_unknown;
    int32_t m_firstRecord;
    std::unique_ptr<void, Free> m_buffer;
    KVQuicksortParts<Item, KeyLess> m_parts;
};

// The keyed order of a column, its keys made; null (nothing changed) when a value has no key.
template <class V, class ToKey, class IsUnknown>
auto keyedOrder(const V* column, int32_t n, T_KVList<int32_t>& known, T_KVList<int32_t>& unknown,
                ToKey toKey, IsUnknown isUnknown, const bool* noKey, int32_t firstRecord) {
    using Job = KeyedOrder<V, decltype(toKey(V())), IsUnknown>;
    std::unique_ptr<Job> job;
    if (noKey && *noKey) return job;
    job = std::make_unique<Job>(column, n, toKey, isUnknown, &known, &unknown, firstRecord);
    if (noKey && *noKey) job.reset();
    return job;
}

// The exchange sort of the other sets, column parallel to known; signed storages and
// doubles first move their unknown records, in list order, to unknown.
template <class V, class IsUnknown>
void orderParallel(T_KVList<V>& column, T_KVList<int32_t>& known, T_KVList<int32_t>& unknown,
                   bool dropUnknown, IsUnknown isUnknown) {
    unknown.clear();
    std::vector<V> values;
    std::vector<int32_t> records;
    for (int32_t j = 0; j < known.getCount(); ++j) {
        if (dropUnknown && isUnknown(column[j]))
            unknown.push(known[j]);
        else {
            values.push_back(column[j]);
            records.push_back(known[j]);
        }
    }
    for (size_t j = 0; j < values.size(); ++j)
        for (size_t k = j + 1; k < values.size(); ++k)
            if (values[k] < values[j]) {
                std::swap(values[k], values[j]);
                std::swap(records[k], records[j]);
            }
    known.clear();
    column.clear();
    for (size_t j = 0; j < values.size(); ++j) {
        known.push(records[j]);
        column.push(values[j]);
    }
}

} // namespace

void KVDataBase::sortExamplesList(T_KVList<int32_t>& list) {
    KVQuicksort(list.getList(), size_t(list.getCount()), [](int32_t x, int32_t y) {
        return x < y ? -1 : x > y ? 1 : 0;
    });
}

int KVDataBase::getExamplesOrdered(int32_t set, int32_t a, T_KVList<int32_t>& known,
                                   T_KVList<int32_t>& unknown) {
    if (!validAttribute(a)) return report(kInternalError);
    int32_t type = attributeType(a);
    if (KVIsSymbolicType(type)) {
        T_KVList<unsigned int> column(16, 16);
        if (int r = getValueList(a, set, column)) return r;
        return getExamplesOrdered(set, a, known, unknown, kCode32, &column);
    }
    if (type == kKVInteger) {
        T_KVList<int> column(16, 16);
        if (int r = getValueList(a, set, column)) return r;
        return getExamplesOrdered(set, a, known, unknown, kInt32, &column);
    }
    T_KVList<double> column(16, 16);
    if (int r = getValueList(a, set, column)) return r;
    return getExamplesOrdered(set, a, known, unknown, kDouble, &column);
}

int KVDataBase::getExamplesOrdered(int32_t set, int32_t a, T_KVList<int32_t>& known,
                                   T_KVList<int32_t>& unknown, int32_t storage, void* column) {
    finishOrders();
    int i = getId(set);
    if (i < 0) return report(kUnknownSet);
    if (!validAttribute(a) || !column || storage < kInt8 || storage > kDouble || storage == kFloat)
        return report(kInternalError);
    if (m_layout.sortedOffsets[size_t(i)][size_t(a)] != -1)
        return readExamplesOrdered(i, a, known, unknown);
    if (int r = readRecordNumbers(i, known)) return r;
    if (!orderColumn(i, a, known, unknown, storage, column)) return report(kInternalError);
    return writeExamplesOrdered(i, a, known, unknown);
}

bool KVDataBase::orderColumn(int i, int32_t a, T_KVList<int32_t>& known, T_KVList<int32_t>& unknown,
                             int32_t storage, void* column, int32_t firstRecord,
                             std::unique_ptr<OrderJob>* job) const {
    // The column must hold one value per record of the set. The records of set 0 are the record
    // numbers in order: known need not hold them, and its memory goes while the sort runs.
    const int32_t count = i == 0 ? m_layout.recordCounts[0] : known.getCount();
    auto fits = [&](auto* list) { return list->getCount() == count; };
    const bool symbolic = KVIsSymbolicType(attributeType(a));
    const uint32_t code = static_cast<uint32_t>(unknownCodeAfter(maxValue(a)));
    const uint64_t unknownReal = std::bit_cast<uint64_t>(unknownDouble());
    bool ok = true;
    // Set 0 sorts by the keys when the values have them, else with the comparator.
    auto order = [&](auto* list, auto cmp, auto toKey, auto isUnknown, bool signedStorage,
                     const bool* noKey) {
        if (!fits(list)) {
            ok = false;
            return;
        }
        if (i != 0) {
            orderParallel(*list, known, unknown, signedStorage, isUnknown);
            return;
        }
        known = T_KVList<int32_t>(known.getStep(), known.getStep());
        if (auto keyed = keyedOrder(list->getList(), count, known, unknown, toKey, isUnknown, noKey,
                                    firstRecord)) {
            if (job) {
                *job = std::move(keyed);
                return;
            }
            kvsort::Part none[2];
            keyed->sortPart(keyed->whole(), UINT_MAX, none);
            keyed->finish(nullptr);
        } else
            orderByColumn(list->getList(), count, known, unknown, cmp, isUnknown, firstRecord);
    };
    // A value code is unknown when it equals the value count; numeric objects count none off.
    auto codeUnknown = [symbolic, code](auto v) {
        return symbolic && uint32_t(v) == (code & (uint32_t(~0u) >> (32 - 8 * sizeof v)));
    };
    auto signedOrder = [&](auto* list, auto unknownValue) {
        using V = decltype(unknownValue);
        // The keys need the unknown to be the least value (plain char may be unsigned).
        const bool noKey = unknownValue != std::numeric_limits<V>::min();
        order(
            list, SignedOrder<V>{unknownValue}, SignedKey<V>{},
            [=](V v) { return v == unknownValue; }, true, &noKey);
    };
    auto codeOrder = [&](auto* list) {
        using V = std::remove_reference_t<decltype((*list)[0])>;
        order(list, CodeOrder<V>{}, CodeKey{}, codeUnknown, false, nullptr);
    };
    switch (storage) {
    case kInt8:
        signedOrder(static_cast<T_KVList<char>*>(column), char(-128));
        break;
    case kCode8:
        codeOrder(static_cast<T_KVList<unsigned char>*>(column));
        break;
    case kInt16:
        signedOrder(static_cast<T_KVList<short>*>(column), short(-32768));
        break;
    case kCode16:
        codeOrder(static_cast<T_KVList<unsigned short>*>(column));
        break;
    case kInt32:
        signedOrder(static_cast<T_KVList<int>*>(column), int(INT32_MIN));
        break;
    case kCode32:
        codeOrder(static_cast<T_KVList<unsigned int>*>(column));
        break;
    case kDouble: {
        auto* list = static_cast<T_KVList<double>*>(column);
        auto realUnknown = [unknownReal](double v) {
            return std::bit_cast<uint64_t>(v) == unknownReal;
        };
        DecimalKey decimal{};
        if (i == 0 && fits(list) && decimalKey(list->getList(), count, unknownReal, decimal)) {
            order(list, DoubleOrder{unknownReal}, decimal, realUnknown, true, nullptr);
            break;
        }
        bool nanSeen = false;
        order(list, DoubleOrder{unknownReal}, DoubleKey{unknownReal, &nanSeen}, realUnknown, true,
              &nanSeen);
        break;
    }
    }
    return ok;
}

int KVDataBase::orderArguments(int32_t a, int32_t storage, const void* column) const {
    if (getId(0) != 0) return kUnknownSet;
    if (!validAttribute(a) || !column || storage < kInt8 || storage > kDouble || storage == kFloat)
        return kInternalError;
    return 0;
}

int KVDataBase::orderExamples(int32_t a, T_KVList<int32_t>& known, T_KVList<int32_t>& unknown,
                              int32_t storage, void* column, int32_t firstRecord) const {
    if (int rc = orderArguments(a, storage, column)) return rc;
    return orderColumn(0, a, known, unknown, storage, column, firstRecord) ? 0 : kInternalError;
}

int KVDataBase::orderExamples(int32_t a, T_KVList<int32_t>& known, T_KVList<int32_t>& unknown,
                              int32_t storage, void* column, int32_t firstRecord,
                              std::unique_ptr<OrderJob>& job) const {
    job.reset();
    if (int rc = orderArguments(a, storage, column)) return rc;
    return orderColumn(0, a, known, unknown, storage, column, firstRecord, &job) ? 0
                                                                                 : kInternalError;
}

bool KVDataBase::isOrderCached(int32_t a) const {
    finishOrders();
    return getId(0) == 0 && validAttribute(a) && m_layout.sortedOffsets[0][size_t(a)] != -1;
}

int KVDataBase::writeExamplesOrdered(int index, int32_t a, T_KVList<int32_t>& known,
                                     T_KVList<int32_t>& unknown) {
    // The pair goes at the end of its set's segment; only the last set's segment ends where
    // the file's used part ends, so the other sets are not cached (their later segments would
    // have to move).
    if (size_t(index) != m_layout.setIds.size() - 1) return 0;
    OrderBatch batch;
    batch.orders.push_back({a, &known, &unknown});
    batch.setIndex = index;
    writeOrders(batch);
    return commitOrders(batch) ? reportFile(kWriteError) : 0;
}

// The file's part of a batch past the appending of its pairs, and what the pairs' writing
// shares with it. It reads nothing of the base or of the lists, so that it may finish on a
// thread of its own while the lists are used (and freed) and the base goes on.
struct KVDataBase::OrderBatch::Tail {
    int fd = -1;
    int step = 0;            // the fault steps counted so far
    int64_t end = 0;         // the end offset this base read
    int64_t fileEnd = 0;     // the file's end offset under the lock
    int64_t at = 0;          // where the next pair goes
    int64_t sizeBefore = -1; // the file's size under the lock: what a failure puts back
    int64_t endAt = 0, offsetsAt = 0;
    std::vector<int32_t> fileOffsets;
    std::vector<char> took; // orders the other copy cached, taken as they are
    bool taken = false;
    size_t written = 0; // pairs appended

    bool faulty() { return s_orderWriteFault && s_orderWriteFault(step++); }
    bool write(const void* buf, size_t n, int64_t to) {
        if (faulty()) {
            // A failure in the middle of a write leaves part of it behind.
            if (n > 4) writeAll(fd, buf, n / 2, to);
            return false;
        }
        return writeAll(fd, buf, n, to);
    }
    bool sync() { return !faulty() && fdatasync(fd) == 0; }
    static void fail(OrderBatch& batch, Status from) {
        for (Order& o : batch.orders)
            if (o.status == from) o.status = kFailed;
    }
    // What the other copy wrote becomes this base's too.
    void takeFile(OrderBatch& batch, int64_t newEnd) const {
        batch.endWritten = true;
        batch.newEnd = int32_t(newEnd);
        batch.fileOffsets = fileOffsets;
    }
    // A failure before the end offset is written leaves the file as it was, bytes and size.
    void putBack() const {
        if (sizeBefore >= 0 && ftruncate(fd, sizeBefore) == 0) fdatasync(fd);
    }
    void finish(OrderBatch& batch);
};

void KVDataBase::writeOrders(OrderBatch& batch) const {
    finishOrders();
    batch.tail.reset();
    // Only the last set's segment can grow (see writeExamplesOrdered).
    const int index = batch.setIndex;
    const bool lastSet = index >= 0 && size_t(index) + 1 == m_layout.setIds.size();
    for (OrderBatch::Order& o : batch.orders)
        o.status =
            lastSet && validAttribute(o.object) ? OrderBatch::kPending : OrderBatch::kSkipped;
    batch.endWritten = false;
    const int64_t end = m_layout.dataOffsets.back();
    batch.newEnd = int32_t(end);
    if (!lastSet) return;

    // The file stays readable after a failure or a crash at any step: the pairs are appended
    // past the end offset and made durable, then the end offset takes them into the segment
    // (where nothing refers to them yet), then the orders' offsets point at them. Each header
    // write is made durable before the next one.
    int64_t setAt = int64_t(m_layout.setSectionOffset) + 4;
    for (int s = 0; s < index; ++s)
        setAt += 4 + int64_t(m_layout.setNames[size_t(s)].size()) + 1 + 8 +
                 4 * int64_t(m_layout.sortedOffsets[size_t(s)].size());
    const std::vector<int32_t>& sortedOffsets = m_layout.sortedOffsets[size_t(index)];
    auto tail = std::make_shared<OrderBatch::Tail>();
    OrderBatch::Tail& t = *tail;
    int& fd = t.fd;
    t.offsetsAt = setAt + 4 + int64_t(m_layout.setNames[size_t(index)].size()) + 1 + 8;
    t.endAt = t.offsetsAt + 4 * int64_t(sortedOffsets.size());
    bool opened = false;

    // Each pair goes out through a buffer of a few hundred kilobytes: the lists stay as they
    // are (another thread may be reading them), their numbers shifted as they are copied.
    constexpr size_t kBuffer = 1 << 18;
    std::vector<unsigned char> buffer;
    t.end = t.fileEnd = t.at = end;
    // Another copy of the program may cache orders into the same file. The file is written
    // under a lock, after reading again the end offset and the orders' offsets that copy may
    // have written since this base read them: the pairs go after its end, and an order it
    // cached is taken as it is. A file that has replaced the one this base reads (a save of
    // the other copy) is left alone: its layout is not this base's.
    t.fileOffsets = sortedOffsets;
    if (std::any_of(batch.orders.begin(), batch.orders.end(),
                    [](const OrderBatch::Order& o) { return o.status == OrderBatch::kPending; })) {
        fd = ::open(m_fileName.c(), O_RDWR | O_CLOEXEC);
        opened = true;
        struct stat mine = {}, named = {};
        if (fd >= 0 && (fstat(fd, &named) != 0 || fstat(m_fd, &mine) != 0 ||
                        named.st_dev != mine.st_dev || named.st_ino != mine.st_ino)) {
            ::close(fd);
            for (OrderBatch::Order& o : batch.orders)
                if (o.status == OrderBatch::kPending) o.status = OrderBatch::kSkipped;
            return;
        }
        // The sync after the pairs waits for every page of the file still in memory (a data
        // file just converted): the disk starts on them now, while the orders are being made.
        if (fd >= 0) sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    // Taken once the first order is ready, so that the other copy does not wait while this one
    // sorts.
    bool locked = false;
    auto lock = [&] {
        locked = true;
        int r;
        while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        struct stat st = {};
        std::vector<unsigned char> bytes(4 * sortedOffsets.size() + 4);
        if (r != 0 || fstat(fd, &st) != 0 ||
            !KVDataFile::readAt(fd, t.offsetsAt, bytes.data(), bytes.size())) {
            ::close(fd);
            fd = -1;
            return;
        }
        t.sizeBefore = st.st_size;
        const int64_t theirs = getLE32(bytes.data() + bytes.size() - 4);
        if (theirs >= end && theirs <= t.sizeBefore) {
            t.at = t.fileEnd = theirs;
            for (size_t j = 0; j < t.fileOffsets.size(); ++j)
                t.fileOffsets[j] = getLE32(bytes.data() + 4 * j);
        }
    };
    t.took.assign(batch.orders.size(), 0);
    for (size_t k = 0; k < batch.orders.size(); ++k) {
        OrderBatch::Order& o = batch.orders[k];
        if (o.status != OrderBatch::kPending) continue;
        if (batch.awaitOrder) batch.awaitOrder(k);
        if (fd >= 0 && !locked) lock();
        if (fd >= 0 && t.fileOffsets[size_t(o.object)] != -1) {
            o.offset = t.fileOffsets[size_t(o.object)];
            o.status = OrderBatch::kCached;
            t.took[k] = 1;
            t.taken = true;
            continue;
        }
        if (!o.known || !o.unknown) { // the caller could not make it
            o.status = OrderBatch::kSkipped;
            continue;
        }
        const int32_t n = o.known->getCount(), m = o.unknown->getCount();
        const int64_t bytes = 8 + 4 * (int64_t(n) + m);
        if (t.at + bytes > INT32_MAX) { // caching would pass the 32-bit offsets
            o.status = OrderBatch::kSkipped;
            continue;
        }
        if (!opened) {
            fd = ::open(m_fileName.c(), O_RDWR | O_CLOEXEC);
            opened = true;
        }
        if (fd < 0) break;
        buffer.resize(size_t(std::min<int64_t>(bytes, kBuffer)));
        const bool fault = t.faulty();
        int64_t to = t.at;
        size_t filled = 0;
        bool ok = true;
        auto flush = [&] {
            // A failure in the middle of a pair leaves part of it behind.
            if (fault) {
                writeAll(fd, buffer.data(), filled / 2, to);
                return false;
            }
            if (!writeAll(fd, buffer.data(), filled, to)) return false;
            to += int64_t(filled);
            filled = 0;
            return true;
        };
        auto put = [&](int32_t count, const int32_t* items, int32_t shift) {
            putLE32(buffer.data() + filled, count);
            filled += 4;
            for (int32_t j = 0; j < count && ok;) {
                if (filled + 4 > buffer.size() && !(ok = flush())) break;
                const int32_t part =
                    std::min<int32_t>(count - j, int32_t((buffer.size() - filled) / 4));
                unsigned char* p = buffer.data() + filled;
                for (int32_t i = 0; i < part; ++i) {
                    const int32_t v = items[j + i] + shift;
                    if constexpr (std::endian::native == std::endian::little)
                        std::memcpy(p + 4 * size_t(i), &v, 4);
                    else
                        putLE32(p + 4 * size_t(i), v);
                }
                filled += 4 * size_t(part);
                j += part;
            }
            if (ok && filled + 4 > buffer.size()) ok = flush();
        };
        const int32_t shift = 1 - batch.firstRecord;
        put(n, o.known->getList(), shift);
        if (ok) put(m, o.unknown->getList(), shift);
        if (ok && (filled > 0 || fault)) ok = flush();
        if (!ok) break;
        // The disk starts on this pair while the next ones are made: the sync after the last
        // one then waits for little more than its own.
        sync_file_range(fd, t.at, bytes, SYNC_FILE_RANGE_WRITE);
        o.offset = static_cast<int32_t>(t.at - m_layout.dataOffsets[size_t(index)]);
        o.status = OrderBatch::kCached;
        t.at += bytes;
        ++t.written;
    }
    // The orders not appended could not be cached.
    OrderBatch::Tail::fail(batch, OrderBatch::kPending);
    if (t.written == 0) {
        if (fd >= 0) {
            if (t.sizeBefore >= 0 && (t.fileEnd != end || t.taken)) t.takeFile(batch, t.fileEnd);
            t.putBack();
            ::close(fd);
        }
        return;
    }
    if (batch.behind)
        batch.tail = std::move(tail);
    else
        t.finish(batch);
}

void KVDataBase::OrderBatch::Tail::finish(OrderBatch& batch) {
    const int32_t newEnd = static_cast<int32_t>(at);
    unsigned char endBytes[4];
    putLE32(endBytes, newEnd);
    bool ok = sync();
    if (!ok) putBack();
    ok = ok && write(endBytes, 4, endAt) && sync();
    if (ok) {
        takeFile(batch, newEnd);
        // One write for the offsets from the first cached object to the last; the others
        // between them keep what they hold.
        int32_t first = INT32_MAX, last = -1;
        for (const Order& o : batch.orders)
            if (o.status == kCached)
                first = std::min(first, o.object), last = std::max(last, o.object);
        std::vector<int32_t> offsets(fileOffsets.begin() + first, fileOffsets.begin() + last + 1);
        for (const Order& o : batch.orders)
            if (o.status == kCached) offsets[size_t(o.object - first)] = o.offset;
        std::vector<unsigned char> bytes(4 * offsets.size());
        for (size_t j = 0; j < offsets.size(); ++j)
            putLE32(bytes.data() + 4 * j, offsets[j]);
        ok = write(bytes.data(), bytes.size(), offsetsAt + 4 * int64_t(first)) && sync();
    }
    if (!ok) {
        fail(batch, kCached);
        for (size_t k = 0; k < took.size(); ++k)
            if (took[k]) batch.orders[k].status = kCached;
        if (!batch.endWritten && (fileEnd != end || taken)) takeFile(batch, fileEnd);
    }
    // Nothing is left past the end offset but what was there before.
    if (batch.endWritten && sizeBefore >= 0 &&
        std::any_of(batch.orders.begin(), batch.orders.end(),
                    [](const Order& o) { return o.status == kFailed; }))
        if (ftruncate(fd, std::max<int64_t>(batch.newEnd, sizeBefore)) == 0) fdatasync(fd);
    // Closing lets the other copy of the program in.
    ::close(fd);
    fd = -1;
}

namespace {

// Tails still finishing; a program that ends normally waits for them, whether or not it closed
// its bases.
struct Running {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

Running& running() {
    static Running* r = [] {
        auto* made = new Running;
        std::atexit([] {
            Running& x = running();
            std::unique_lock<std::mutex> lock(x.mutex);
            x.ended.wait(lock, [&] { return x.count == 0; });
        });
        return made;
    }();
    return *r;
}

} // namespace

// A batch whose tail finishes on its own thread. Nothing of the base is read there: the
// batch is a copy without the lists.
struct KVDataBase::Behind {
    OrderBatch batch;
    int failedBefore = 0; // already answered by commitOrders
    std::thread thread;
};

int KVDataBase::commitOrders(OrderBatch& batch) {
    const int failed =
        int(std::count_if(batch.orders.begin(), batch.orders.end(), [](const OrderBatch::Order& o) {
            return o.status == OrderBatch::kFailed;
        }));
    std::shared_ptr<OrderBatch::Tail> tail = std::move(batch.tail);
    if (!tail) return takeOrders(batch), failed;
    auto behind = std::make_shared<Behind>();
    behind->batch.orders = batch.orders;
    for (OrderBatch::Order& o : behind->batch.orders)
        o.known = o.unknown = nullptr;
    behind->batch.setIndex = batch.setIndex;
    behind->batch.firstRecord = batch.firstRecord;
    behind->failedBefore = failed;
    std::lock_guard<std::mutex> guard(m_behindMutex);
    // writeOrders finished any earlier batch: one tail at a time writes the file.
    Running& r = running();
    {
        std::lock_guard<std::mutex> count(r.mutex);
        ++r.count;
    }
    behind->thread = std::thread([b = behind.get(), tail, &r] {
        tail->finish(b->batch);
        std::lock_guard<std::mutex> count(r.mutex);
        if (--r.count == 0) r.ended.notify_all();
    });
    m_behind = std::move(behind);
    return failed;
}

void KVDataBase::finishOrders() const {
    finishOrders(true);
}

void KVDataBase::finishOrders(bool reporting) const {
    std::lock_guard<std::mutex> guard(m_behindMutex);
    if (!m_behind) return;
    std::shared_ptr<Behind> behind = std::move(m_behind);
    behind->thread.join();
    // The layout is the file's: taking in what the file now holds keeps the base as it was
    // for its callers (only its cached orders grow).
    const int failed =
        const_cast<KVDataBase*>(this)->takeOrders(behind->batch) - behind->failedBefore;
    if (reporting)
        for (int k = 0; k < 2 * failed; ++k)
            reportFile(kWriteError);
}

// Takes in the end offset and the orders a batch cached: the number of orders it failed.
int KVDataBase::takeOrders(const OrderBatch& batch) {
    if (batch.endWritten && !m_layout.dataOffsets.empty()) {
        m_layout.dataOffsets.back() = batch.newEnd;
        m_fileSize = std::max<int64_t>(m_fileSize, batch.newEnd);
        // The orders another copy cached meanwhile.
        std::vector<int32_t>& offsets = m_layout.sortedOffsets[size_t(batch.setIndex)];
        if (batch.fileOffsets.size() == offsets.size())
            for (size_t j = 0; j < offsets.size(); ++j)
                if (offsets[j] == -1) offsets[j] = batch.fileOffsets[j];
    }
    int failed = 0;
    for (const OrderBatch::Order& o : batch.orders) {
        if (o.status == OrderBatch::kCached)
            m_layout.sortedOffsets[size_t(batch.setIndex)][size_t(o.object)] = o.offset;
        else if (o.status == OrderBatch::kFailed)
            ++failed;
    }
    return failed;
}

int KVDataBase::readExamplesOrdered(int index, int32_t a, T_KVList<int32_t>& known,
                                    T_KVList<int32_t>& unknown) {
    const int r = loadOrder(index, a, known, unknown, 1);
    return r ? report(r) : 0;
}

int KVDataBase::readOrder(int32_t a, T_KVList<int32_t>& known, T_KVList<int32_t>& unknown,
                          int32_t firstRecord) const {
    finishOrders();
    if (getId(0) != 0) return kUnknownSet;
    if (!validAttribute(a) || m_layout.sortedOffsets[0][size_t(a)] == -1) return kInternalError;
    return loadOrder(0, a, known, unknown, firstRecord);
}

int KVDataBase::loadOrder(int index, int32_t a, T_KVList<int32_t>& known,
                          T_KVList<int32_t>& unknown, int32_t firstRecord) const {
    known.clear();
    unknown.clear();
    const int64_t from = int64_t(m_layout.dataOffsets[size_t(index)]) +
                         m_layout.sortedOffsets[size_t(index)][size_t(a)];
    const int64_t segmentEnd = m_layout.dataOffsets[size_t(index) + 1];
    const int32_t setCount = m_layout.recordCounts[size_t(index)];
    const int32_t all = m_layout.recordCounts[0];
    const int32_t shift = firstRecord - 1;
    // Nothing half read is left in the lists.
    auto fail = [&](int code) {
        known.clear();
        unknown.clear();
        return code;
    };
    int64_t at = from;
    for (T_KVList<int32_t>* list : {&known, &unknown}) {
        unsigned char b[4];
        if (at + 4 > segmentEnd || !readAt(at, b, 4)) return fail(kReadError);
        at += 4;
        int32_t count = getLE32(b);
        // A cached list holds at most the set's records and lies inside its segment.
        if (count < 0 || count > setCount - known.getCount() ||
            at + 4 * int64_t(count) > segmentEnd)
            return fail(kInvalidData);
        if (count == 0) continue;
        list->expandLimit(count);
        int32_t* records = list->getList();
        if (!readAt(at, records, size_t(count) * 4)) return fail(kReadError);
        list->setFilledCount(count);
        at += 4 * int64_t(count);
        bool outside = false;
        for (int32_t j = 0; j < count; ++j) {
            int32_t k = records[j];
            if constexpr (std::endian::native != std::endian::little)
                k = getLE32(reinterpret_cast<const unsigned char*>(&records[j]));
            outside |= k < 1 || k > all;
            records[j] = k + shift;
        }
        if (outside) return fail(kInvalidData);
    }
    return 0;
}
