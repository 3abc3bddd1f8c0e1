/*
 * Loads the object list with its parallel weights and flags into rows, lets the page change rows
 * by position, and writes the two parallel lists back. Read comes first, since the rows and their
 * valid ids come from it. Setters touch memory only; WriteAnalyzed and WriteLists bring the
 * changes into a record. Names and types are looked up through m_edit by the row's id, so m_edit
 * must outlive this object.
 */
#include "dialogs/options/ObjectsOptions.h"

#include "data/KVIndPreferences.h"

// The object to analyze is set before the lists are read, so a false answer leaves it updated and
// the rows empty.
bool ObjectsOptions::Read(const GPreferences& record) {
    m_rows.clear();
    int32_t analyzed = -1;
    if (record.get(KVIndPreferences::kConcept, &analyzed) != 0) analyzed = -1;
    SetAnalyzed(analyzed);
    T_KVList<int32_t> objects(16, 16), flags(16, 16);
    T_KVList<double> weights(16, 16);
    if (record.get(KVIndPreferences::kAttributes, &objects) != 0) return false;
    if (record.get(KVIndPreferences::kAttributesWeight, &weights) != 0 ||
        record.get(KVIndPreferences::kAttrUnknownIsValue, &flags) != 0)
        return false;
    m_listCount = objects.getCount();
    m_rows.reserve(size_t(m_listCount));
    for (int32_t i = 0; i < m_listCount; ++i) {
        // Skipping an id makes row numbers differ from list positions: ids 3, 99, 5 with 99
        // invalid give rows 0 and 1 for positions 0 and 2.
        if (!m_edit->ValidObject(objects[i])) continue;
        Row row;
        row.id = objects[i];
        row.weight = i < weights.getCount() ? weights[i] : 1.0;
        row.unknownIsValue = i < flags.getCount() ? flags[i] : 0;
        m_rows.push_back(row);
    }
    return true;
}

// With no object to analyze the record keeps its old key and the answer is still true.
bool ObjectsOptions::WriteAnalyzed(GPreferences& record) const {
    if (m_analyzed < 0) return true;
    return record.set(KVIndPreferences::kConcept, m_analyzed) == 0;
}

// Walks the record's own object list rather than m_rows, so both written lists get exactly its
// length and order. With ids 3, 99, 5 and 99 invalid, position 1 gets back its old weight and
// flag.
bool ObjectsOptions::WriteLists(GPreferences& record) const {
    T_KVList<int32_t> objects(16, 16), flags(16, 16);
    T_KVList<double> weights(16, 16);
    record.get(KVIndPreferences::kAttributes, &objects);
    T_KVList<double> oldWeights(16, 16);
    T_KVList<int32_t> oldFlags(16, 16);
    record.get(KVIndPreferences::kAttributesWeight, &oldWeights);
    record.get(KVIndPreferences::kAttrUnknownIsValue, &oldFlags);
    // Position i of keys 21 and 22 belongs to objects[i]; positions whose id was left out
    // keep what they held.
    std::vector<const Row*> byId(size_t(m_edit->ObjectCount()), nullptr);
    for (const Row& r : m_rows)
        byId[size_t(r.id)] = &r;
    for (int32_t i = 0; i < objects.getCount(); ++i) {
        const int32_t id = objects[i];
        const Row* r = m_edit->ValidObject(id) ? byId[size_t(id)] : nullptr;
        const double oldWeight = i < oldWeights.getCount() ? oldWeights[i] : 1.0;
        const int32_t oldFlag = i < oldFlags.getCount() ? oldFlags[i] : 0;
        weights.push(r ? r->weight : oldWeight);
        const bool symbolic =
            r && BuildingOptionsEdit::Symbolic(m_edit->Objects()[size_t(id)].type);
        // A numeric object has no choice: its unknowns stay a value of their own.
        flags.push(r ? (symbolic ? (r->unknownIsValue == 0 ? 0 : 1) : 1) : oldFlag);
    }
    // The flags are written only if the weights were accepted.
    return record.set(KVIndPreferences::kAttributesWeight, weights) == 0 &&
           record.set(KVIndPreferences::kAttrUnknownIsValue, flags) == 0;
}

const std::string& ObjectsOptions::Name(int32_t row) const {
    return m_edit->Objects()[size_t(m_rows[size_t(row)].id)].name;
}

bool ObjectsOptions::IsSymbolic(int32_t row) const {
    return BuildingOptionsEdit::Symbolic(m_edit->Objects()[size_t(m_rows[size_t(row)].id)].type);
}

// A flag other than 0 counts as "No", matching the 1 that WriteLists stores for it.
ObjectsOptions::Choice ObjectsOptions::ReassignOf(int32_t row) const {
    if (!IsSymbolic(row)) return kNone;
    return m_rows[size_t(row)].unknownIsValue == 0 ? kYes : kNo;
}

// Starts from the first selected row and falls to kNone at the first disagreement; no row's mine
// choice equals kNone, so it stays there. One object that is not symbolic is enough to disable
// reassign for the whole selection.
ObjectsOptions::Fields ObjectsOptions::FieldsFor(const std::vector<int32_t>& selected) const {
    Fields f;
    if (selected.empty()) return f;
    f.enabled = true;
    f.reassignEnabled = true;
    const int32_t first = selected.front();
    if (selected.size() == 1) f.nameRow = first;
    f.mine = MineOf(first);
    f.reassign = ReassignOf(first);
    for (int32_t r : selected) {
        if (MineOf(r) != f.mine) f.mine = kNone;
        if (!IsSymbolic(r))
            f.reassignEnabled = false;
        else if (ReassignOf(r) != f.reassign)
            f.reassign = kNone;
    }
    if (!f.reassignEnabled) f.reassign = kNone;
    return f;
}

// kNone means the combo shows no common choice, so nothing is changed. "No" forgets the old
// weight: 3.0 set to "No" and then to "Yes" comes back as 1.0.
void ObjectsOptions::SetMine(const std::vector<int32_t>& rows, Choice c) {
    if (c == kNone) return;
    for (int32_t r : rows) {
        double& w = m_rows[size_t(r)].weight;
        if (c == kNo)
            w = 0.0;
        else if (w == 0.0)
            w = 1.0;
    }
}

void ObjectsOptions::SetReassign(const std::vector<int32_t>& rows, Choice c) {
    if (c == kNone) return;
    for (int32_t r : rows)
        if (IsSymbolic(r)) m_rows[size_t(r)].unknownIsValue = c == kYes ? 0 : 1;
}

// Weights other than 0.0 are kept. Objects that are not symbolic get 1, the value WriteLists
// stores for them anyway.
void ObjectsOptions::SetDefaults() {
    for (size_t r = 0; r < m_rows.size(); ++r) {
        if (m_rows[r].weight == 0.0) m_rows[r].weight = 1.0;
        m_rows[r].unknownIsValue = IsSymbolic(int32_t(r)) ? 0 : 1;
    }
}
