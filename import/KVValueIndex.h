#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
  int32_t size() const { return static_cast<int32_t>(m_starts.size() - 1); }
  void clear();

 private:
  int32_t lookup(const char* text, size_t length, uint64_t hash, size_t& slot) const;
  void grow();

  // Per slot: the hash's high half, then position + 1 in the low half; 0 is an empty slot.
  std::vector<uint64_t> m_slots;
  std::vector<uint32_t> m_starts;  // per position, into m_keys, plus one end entry
  std::string m_keys;              // the folded texts one after the other
};
