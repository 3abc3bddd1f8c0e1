#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Positions of distinct texts compared ignoring Latin-1 letter case, found by hashing, so
// that the passes of a conversion do not scan value lists. Memory grows with the distinct
// texts only.
class KVValueIndex {
 public:
  KVValueIndex();

  // Position of the text, -1 when absent.
  int32_t find(const char* text, size_t length) const;
  // Position of the text; a new text gets the next position and sets *added.
  int32_t insert(const char* text, size_t length, bool* added = nullptr);
  int32_t size() const { return static_cast<int32_t>(m_hashes.size()); }
  void clear();

 private:
  uint64_t hashOf(const char* text, size_t length) const;
  bool equal(int32_t position, const char* text, size_t length) const;
  void grow();

  std::vector<uint32_t> m_slots;   // position + 1; 0 is an empty slot
  std::vector<uint64_t> m_hashes;  // per position
  std::vector<uint32_t> m_starts;  // per position, into m_keys, plus one end entry
  std::string m_keys;              // the folded texts one after the other
};
