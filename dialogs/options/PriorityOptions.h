#pragma once
// What the "Priority" page edits: the objects tried first when a tree grows (key 19). The
// available objects stay in dictionary order; the object to analyze is never among either.
#include <cstdint>
#include <vector>

#include "dialogs/options/BuildingOptionsEdit.h"

class GPreferences;

class PriorityOptions {
public:
    explicit PriorityOptions(const BuildingOptionsEdit* edit) : m_edit(edit) {}

    // Key 19 and key 18; ids outside the data base, repeated ids and the object to analyze
    // are left out.
    void Read(const GPreferences& record);
    // Drops the object to analyze (another page may have changed it) from both lists.
    bool SetAnalyzed(int32_t analyzed); // true when the lists changed
    bool Write(GPreferences& record) const;

    const std::vector<int32_t>& Available() const { return m_available; }
    const std::vector<int32_t>& Priority() const { return m_priority; }

    // Selections are positions in the list, in any order. Each move answers the positions the
    // moved items hold afterwards.
    std::vector<int32_t> Add(const std::vector<int32_t>& availableRows);
    std::vector<int32_t> Remove(const std::vector<int32_t>& priorityRows);
    std::vector<int32_t> Top(const std::vector<int32_t>& rows);
    std::vector<int32_t> Bottom(const std::vector<int32_t>& rows);
    std::vector<int32_t> Up(const std::vector<int32_t>& rows);
    std::vector<int32_t> Down(const std::vector<int32_t>& rows);
    void SetDefaults();

private:
    std::vector<bool> Marks(const std::vector<int32_t>& rows, size_t size) const;
    void Restore(const std::vector<int32_t>& ids);
    const BuildingOptionsEdit* m_edit;
    std::vector<int32_t> m_available;
    std::vector<int32_t> m_priority;
    int32_t m_analyzed = -1;
};
