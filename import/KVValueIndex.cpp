/*
 * Numbers distinct texts in the order they first come, using an open-addressing table whose size
 * is a power of two and which stays at most half full. find and insert hash the folded text with
 * keyOf and probe through lookup; insert then appends the folded bytes to m_keys and fills the
 * slot where the probe ended. KVGatherValue puts this in front of a value list, so a repeated text
 * is recognised without scanning the list.
 */
#include "import/KVValueIndex.h"

#include "util/KVStrList.h"
#include "util/KVText.h"
#include "util/cstr.h"

namespace {

inline unsigned char fold(char c) {
    return gCaseFold[static_cast<unsigned char>(c)];
}

// The hash of a text and its first eight folded bytes, packed into a word.
struct Key {
    uint32_t hash;
    uint64_t head;
};

// Byte k lands in bits 8k and up, whatever the machine's byte order. Missing bytes stay zero; the
// length compared in lookup tells a short text from one that ends in zero bytes.
inline uint64_t foldedWord(const char* text, size_t n) {
    uint64_t word = 0;
    for (size_t k = 0; k < n; ++k)
        word |= uint64_t{fold(text[k])} << (8 * k);
    return word;
}

inline Key keyOf(const char* text, size_t length) {
    // Folded bytes are packed eight to a word, so a short text costs one multiplication.
    uint64_t h = 0x9e3779b97f4a7c15ull ^ length;
    const uint64_t head = foldedWord(text, length < 8 ? length : 8);
    if (length) {
        h = (h ^ head) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    for (size_t i = 8; i < length; i += 8) {
        h = (h ^ foldedWord(text + i, length - i < 8 ? length - i : 8)) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    h *= 0xc4ceb9fe1a85ec53ull;
    return {static_cast<uint32_t>(h ^ (h >> 29)), head};
}

} // namespace

KVValueIndex::KVValueIndex() : m_slots(16, Slot{}) {}

void KVValueIndex::clear() {
    m_slots.assign(16, Slot{});
    m_count = 0;
    m_keys.clear();
}

inline int32_t KVValueIndex::lookup(const char* text, size_t length, uint32_t hash, uint64_t head,
                                    size_t& slot) const {
    // The mask replaces a remainder because the size is a power of two, and the loop ends because
    // insert leaves at least half the slots empty. On a miss, slot is the empty one where the text
    // belongs.
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (s.position == 0) {
            slot = i;
            return -1;
        }
        if (s.hash != hash || s.length != length || s.head != head) continue;
        // The first eight bytes are the same: the rest are compared.
        const char* key = m_keys.data() + s.start;
        size_t k = 8;
        while (k < length && static_cast<unsigned char>(key[k]) == fold(text[k]))
            ++k;
        if (k >= length) {
            slot = i;
            return static_cast<int32_t>(s.position - 1);
        }
    }
}

int32_t KVValueIndex::find(const char* text, size_t length) const {
    size_t slot;
    const Key key = keyOf(text, length);
    return lookup(text, length, key.hash, key.head, slot);
}

void KVValueIndex::grow() {
    std::vector<Slot> slots(m_slots.size() * 2, Slot{});
    const size_t mask = slots.size() - 1;
    // The stored keys already differ and their hashes are kept, so entries move by hash alone and
    // no text is compared. The start offsets stay valid because m_keys does not change.
    for (const Slot& s : m_slots) {
        if (!s.position) continue;
        size_t i = s.hash & mask;
        while (slots[i].position)
            i = (i + 1) & mask;
        slots[i] = s;
    }
    m_slots.swap(slots);
}

int32_t KVValueIndex::insert(const char* text, size_t length, bool* added) {
    if (added) *added = false;
    const Key key = keyOf(text, length);
    size_t slot;
    int32_t found = lookup(text, length, key.hash, key.head, slot);
    if (found >= 0) return found;
    // With 16 slots the ninth text gives 18 > 16 and doubles the table; the slot found before
    // belongs to the old layout, so it is looked up again.
    if ((static_cast<size_t>(m_count) + 1) * 2 > m_slots.size()) {
        grow();
        lookup(text, length, key.hash, key.head, slot);
    }
    const uint32_t start = static_cast<uint32_t>(m_keys.size());
    for (size_t k = 0; k < length; ++k)
        m_keys.push_back(static_cast<char>(fold(text[k])));
    m_slots[slot] = Slot{key.hash, static_cast<uint32_t>(m_count + 1), start,
                         static_cast<uint32_t>(length), key.head};
    if (added) *added = true;
    return m_count++;
}

bool KVGatherValue(KVValueIndex& seen, const char* text, size_t length, KVStrList& names,
                   KVStrList* labels, int32_t* position) {
    if (length == 0) {
        if (position) *position = -1;
        return false;
    }
    bool added = false;
    const int32_t at = seen.insert(text, length, &added);
    // Set for a repeated text as well, so a caller can turn each record's text into its position.
    if (position) *position = at;
    if (!added) return false;
    cstr value;
    value.copy(text, static_cast<int>(length));
    names.add(value);
    if (labels) labels->add(value);
    return true;
}
