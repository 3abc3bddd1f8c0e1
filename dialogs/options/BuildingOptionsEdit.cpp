/*
 * Keeps a working copy of the building preferences for the option pages and carries the requested
 * keys back into the record with Commit.
 */
#include "dialogs/options/BuildingOptionsEdit.h"

#include "data/KVDataBase.h"
#include "util/cstr.h"

BuildingOptionsEdit::BuildingOptionsEdit(KVIndPreferences* record,
                                         std::vector<OptionObject> objects)
    : m_record(record), m_copy(std::make_unique<KVIndPreferences>(*record)),
      m_objects(std::move(objects)) {}

// The position in the result is the object id, so no object may be skipped here. Null data gives
// an empty list.
std::vector<OptionObject> BuildingOptionsEdit::ObjectsOf(const KVDataBase* data) {
    std::vector<OptionObject> objects;
    if (!data) return objects;
    const int32_t count = data->getAttributeArray().getCount();
    objects.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        cstr name;
        data->attributeName(i, name, 0);
        objects.push_back({std::string(static_cast<const char*>(name)), data->attributeType(i)});
    }
    return objects;
}

bool BuildingOptionsEdit::Commit(const std::vector<int>& keys) {
    for (int key : keys) {
        const prefRecord* row = m_copy->getRecord(key);
        if (!row) return false;
        int32_t l = 0;
        double d = 0;
        T_KVList<int32_t> longs(16, 16);
        T_KVList<double> doubles(16, 16);
        // Stored values, not the forced answers of the record's getters.
        int rc = 1;
        // The type is found by trying: a get that returns 0 has matched, and the value is written
        // with that type. rc starts at 1, so a key of none of the four types counts as a failure.
        // Keys written before it stay in the record.
        if (m_copy->GPreferences::get(key, &longs) == 0)
            rc = m_record->set(key, longs);
        else if (m_copy->GPreferences::get(key, &doubles) == 0)
            rc = m_record->set(key, doubles);
        else if (m_copy->GPreferences::get(key, &l) == 0)
            rc = m_record->set(key, l);
        else if (m_copy->GPreferences::get(key, &d) == 0)
            rc = m_record->set(key, d);
        if (rc != 0) return false;
    }
    return true;
}
