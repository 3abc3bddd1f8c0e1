#include "import/KVValueIndex.h"

#include "util/KVText.h"

namespace {
inline unsigned char fold(char c) { return static_cast<unsigned char>(gCaseFold[static_cast<unsigned char>(c)]); }
}  // namespace

KVValueIndex::KVValueIndex() : m_slots(16, 0), m_starts(1, 0) {}

void KVValueIndex::clear() {
  m_slots.assign(16, 0);
  m_hashes.clear();
  m_starts.assign(1, 0);
  m_keys.clear();
}

uint64_t KVValueIndex::hashOf(const char* text, size_t length) const {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < length; ++i) h = (h ^ fold(text[i])) * 1099511628211ull;
  return h ^ (h >> 29);
}

bool KVValueIndex::equal(int32_t position, const char* text, size_t length) const {
  size_t start = m_starts[position];
  if (m_starts[position + 1] - start != length) return false;
  const char* key = m_keys.data() + start;
  for (size_t i = 0; i < length; ++i)
    if (static_cast<unsigned char>(key[i]) != fold(text[i])) return false;
  return true;
}

int32_t KVValueIndex::find(const char* text, size_t length) const {
  uint64_t h = hashOf(text, length);
  size_t mask = m_slots.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    uint32_t s = m_slots[i];
    if (s == 0) return -1;
    if (m_hashes[s - 1] == h && equal(static_cast<int32_t>(s - 1), text, length))
      return static_cast<int32_t>(s - 1);
  }
}

void KVValueIndex::grow() {
  std::vector<uint32_t> slots(m_slots.size() * 2, 0);
  size_t mask = slots.size() - 1;
  for (size_t p = 0; p < m_hashes.size(); ++p) {
    size_t i = m_hashes[p] & mask;
    while (slots[i]) i = (i + 1) & mask;
    slots[i] = static_cast<uint32_t>(p + 1);
  }
  m_slots.swap(slots);
}

int32_t KVValueIndex::insert(const char* text, size_t length, bool* added) {
  if (added) *added = false;
  int32_t found = find(text, length);
  if (found >= 0) return found;
  if ((m_hashes.size() + 1) * 2 > m_slots.size()) grow();
  uint64_t h = hashOf(text, length);
  size_t mask = m_slots.size() - 1;
  size_t i = h & mask;
  while (m_slots[i]) i = (i + 1) & mask;
  int32_t position = size();
  m_slots[i] = static_cast<uint32_t>(position + 1);
  m_hashes.push_back(h);
  for (size_t k = 0; k < length; ++k) m_keys.push_back(static_cast<char>(fold(text[k])));
  m_starts.push_back(static_cast<uint32_t>(m_keys.size()));
  if (added) *added = true;
  return position;
}
