#pragma once
// The building options being edited by one run of the option sheet. Pages write into a copy;
// only OK or Apply carries their keys into the record, so Cancel undoes every page.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/KVIndPreferences.h"

class KVDataBase;

// One object of the data base as the pages show it.
struct OptionObject {
    std::string name; // displayed name (label or code as the data base shows them)
    int32_t type = 0;
};

class BuildingOptionsEdit {
public:
    // objects[i] is the object with id i.
    BuildingOptionsEdit(KVIndPreferences* record, std::vector<OptionObject> objects);
    static std::vector<OptionObject> ObjectsOf(const KVDataBase* data);

    KVIndPreferences* Record() const { return m_record; }
    KVIndPreferences* Copy() { return m_copy.get(); }
    const std::vector<OptionObject>& Objects() const { return m_objects; }
    int32_t ObjectCount() const { return int32_t(m_objects.size()); }
    bool ValidObject(int32_t id) const { return id >= 0 && id < ObjectCount(); }
    static bool Symbolic(int32_t type) { return type == 0 || type == 1; }
    // Copies the keys, in the given order, from the copy into the record; false at the first
    // failed write.
    bool Commit(const std::vector<int>& keys);

private:
    KVIndPreferences* m_record;
    std::unique_ptr<KVIndPreferences> m_copy;
    std::vector<OptionObject> m_objects;
};
