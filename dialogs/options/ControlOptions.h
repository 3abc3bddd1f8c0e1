#pragma once
// What the "Control" page edits: depth and record limits of the nodes' development.
#include <cstdint>
#include <vector>

class GPreferences;

struct ControlOptions {
    static constexpr int32_t kMaxValue = 100000; // what the edits (and their spins) accept
    // Keys in the order the page writes them.
    static const std::vector<int> kKeys;

    int32_t minRecords = 0;
    int32_t recordsLimit = 0;
    int32_t maxDepth = 4;
    int32_t depthLimit = 1;
    int32_t groupSymbolic = 1;
    bool live = false; // every key could be read

    // Reads keys 4, 3, 2, 1, 11, stopping at the first failure (the page then stays inert).
    void Read(const GPreferences& record);
    // Writes the keys in order; false at the first failed write. An inert page writes nothing.
    bool Write(GPreferences& record) const;
    void SetDefaults();
    bool DepthEnabled() const { return depthLimit == 1; }
    bool RecordsEnabled() const { return recordsLimit == 1; }
};
