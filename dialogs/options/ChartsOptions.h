#pragma once
// What the "Charts" page edits, without widgets: the object charted in the nodes, the chart
// kind, and one colour per value of that object (then one for unknown values), any of which
// may be hidden.
#include <cstdint>
#include <string>
#include <vector>

class GPreferences;
class KVDataBase;
class KVIndMotor;

struct ChartsOptions {
    static constexpr uint32_t kHidden = 0x02000000u; // in a colour: the value is not drawn
    // Keys in the order the page writes them.
    static const std::vector<int> kKeys;

    int32_t nextDistribution = 0; // key 26
    int32_t chartKind = 1;        // 0 bar (key 21), 1 stacked bar (key 23)
    int32_t nodeCharts = 0;       // key 25
    int32_t chosen = -1;          // key 24: the object charted
    std::vector<int32_t> colors;  // key 22

    // The object charted when none is stored: the object to analyze when it is symbolic, else
    // the first symbolic object, else -1.
    static int32_t DefaultObject(const KVDataBase* data, const KVIndMotor* motor);
    // Reads the page's keys; a missing or unknown object is replaced by the default, which
    // reaches the record with the other keys.
    void Read(const GPreferences& record, const KVDataBase* data, const KVIndMotor* motor);
    // Writes keys 22, 24, 21, 23, 25, 26 in order; false at the first failed write.
    bool Write(GPreferences& record) const;

    // Gives the list one colour per value and one for unknown values; the last colour's hidden
    // state follows it to the end of a lengthened list.
    void Complete(int32_t valueCount);
    static bool Hidden(int32_t color) { return (uint32_t(color) & kHidden) != 0; }
    static int32_t Shown(int32_t color) { return int32_t(uint32_t(color) & ~kHidden); }
    void Toggle(int index);
    void ToggleAll();
    // The colour chosen for an entry, shown.
    void SetColor(int index, int32_t color);
    // Chart kinds other than 0 and 1 become 1.
    void MendKind() {
        if (chartKind != 0 && chartKind != 1) chartKind = 1;
    }
};

// The symbolic objects of a data base in dictionary order, as the object combo lists them.
struct ChartObject {
    int32_t id;
    std::string name; // as the data base shows names
};
std::vector<ChartObject> SymbolicObjects(const KVDataBase* data);
