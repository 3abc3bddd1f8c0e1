#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class KVStrList;

// Positions of distinct texts compared ignoring letter case (the library's case table),
// found by hashing, so that the passes of a conversion do not scan value lists. Memory
// grows with the distinct texts only.
class KVValueIndex {
public:
    KVValueIndex();

    // Position of the text, -1 when absent.
    int32_t find(const char* text, size_t length) const;
    // Position of the text; a new text gets the next position and sets *added.
    int32_t insert(const char* text, size_t length, bool* added = nullptr);
    int32_t size() const { return m_count; }
    void clear();

private:
    int32_t lookup(const char* text, size_t length, uint32_t hash, uint64_t head,
                   size_t& slot) const;
    void grow();

    // A slot holds what a probe needs, so a hit on a text of up to eight bytes touches the
    // slot only, and on a longer one the rest of its key.
    struct Slot {
        uint32_t hash = 0;     // the low half, which also picks the slot
        uint32_t position = 0; // + 1; 0 is an empty slot
        uint32_t start = 0;    // of the key in m_keys
        uint32_t length = 0;
        uint64_t head = 0; // the first eight folded bytes
    };
    std::vector<Slot> m_slots;
    int32_t m_count = 0;
    std::string m_keys; // the folded texts one after the other
};

// Adds the text to names (and labels) the first time seen meets it; an empty text is no
// value. True when added. position, when given, gets the text's position in seen (-1 for
// the empty text).
bool KVGatherValue(KVValueIndex& seen, const char* text, size_t length, KVStrList& names,
                   KVStrList* labels = nullptr, int32_t* position = nullptr);
