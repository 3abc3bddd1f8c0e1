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
    int32_t lookup(const char* text, size_t length, uint32_t hash, size_t& slot) const;
    void grow();

    // A slot holds what a probe needs, so a hit touches the slot and the key only.
    struct Slot {
        uint32_t hash;     // the low half, which also picks the slot
        uint32_t position; // + 1; 0 is an empty slot
        uint32_t start;    // of the key in m_keys
        uint32_t length;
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
