#include "import/KVValueIndex.h"

#include "util/KVStrList.h"
#include "util/KVText.h"
#include "util/cstr.h"

namespace {

inline unsigned char fold(char c) {
    return gCaseFold[static_cast<unsigned char>(c)];
}

inline uint32_t hashOf(const char* text, size_t length) {
    // Folded bytes are packed eight to a word, so a short text costs one multiplication.
    uint64_t h = 0x9e3779b97f4a7c15ull ^ length;
    size_t i = 0;
    while (i < length) {
        uint64_t word = 0;
        for (int k = 0; k < 8 && i < length; ++k, ++i)
            word |= uint64_t{fold(text[i])} << (8 * k);
        h = (h ^ word) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    h *= 0xc4ceb9fe1a85ec53ull;
    return static_cast<uint32_t>(h ^ (h >> 29));
}

} // namespace

KVValueIndex::KVValueIndex() : m_slots(16, Slot{0, 0, 0, 0}) {}

void KVValueIndex::clear() {
    m_slots.assign(16, Slot{0, 0, 0, 0});
    m_count = 0;
    m_keys.clear();
}

int32_t KVValueIndex::lookup(const char* text, size_t length, uint32_t hash, size_t& slot) const {
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (s.position == 0) {
            slot = i;
            return -1;
        }
        if (s.hash != hash || s.length != length) continue;
        const char* key = m_keys.data() + s.start;
        size_t k = 0;
        while (k < length && static_cast<unsigned char>(key[k]) == fold(text[k]))
            ++k;
        if (k == length) {
            slot = i;
            return static_cast<int32_t>(s.position - 1);
        }
    }
}

int32_t KVValueIndex::find(const char* text, size_t length) const {
    size_t slot;
    return lookup(text, length, hashOf(text, length), slot);
}

void KVValueIndex::grow() {
    std::vector<Slot> slots(m_slots.size() * 2, Slot{0, 0, 0, 0});
    const size_t mask = slots.size() - 1;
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
    const uint32_t hash = hashOf(text, length);
    size_t slot;
    int32_t found = lookup(text, length, hash, slot);
    if (found >= 0) return found;
    if ((static_cast<size_t>(m_count) + 1) * 2 > m_slots.size()) {
        grow();
        lookup(text, length, hash, slot);
    }
    const uint32_t start = static_cast<uint32_t>(m_keys.size());
    for (size_t k = 0; k < length; ++k)
        m_keys.push_back(static_cast<char>(fold(text[k])));
    m_slots[slot] =
        Slot{hash, static_cast<uint32_t>(m_count + 1), start, static_cast<uint32_t>(length)};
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
    if (position) *position = at;
    if (!added) return false;
    cstr value;
    value.copy(text, static_cast<int>(length));
    names.add(value);
    if (labels) labels->add(value);
    return true;
}
