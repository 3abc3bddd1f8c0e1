#pragma once
// What the "Objects" page edits: which objects are mined, which symbolic objects reassign
// their unknown values, and the object to analyze. Rows carry the object's id, so sorting the
// list or objects with like names never mix them up.
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/options/BuildingOptionsEdit.h"

class GPreferences;

struct ObjectsOptions {
    struct Row {
        int32_t id = 0;             // the object; also its position in keys 20 to 22
        double weight = 1.0;        // key 21
        int32_t unknownIsValue = 0; // key 22: 0 reassign the unknowns, 1 keep them as a value
    };
    // The choice a selection shows in a combo: none when the rows disagree.
    enum Choice { kNone = -1, kYes = 0, kNo = 1 };
    struct Fields {
        bool enabled = false;         // the mine and weight combos
        bool reassignEnabled = false; // the reassign combo
        int32_t nameRow = -1;         // the one selected row, whose name is shown
        Choice mine = kNone;
        Choice reassign = kNone;
    };

    explicit ObjectsOptions(const BuildingOptionsEdit* edit) : m_edit(edit) {}

    // Reads keys 18, 20, 21, 22. False when a list cannot be read. Ids outside the data base are
    // left out; a weight or flag missing from a short list takes its default (1.0, 0).
    bool Read(const GPreferences& record);
    // Key 18 (only when an object to analyze is held); then keys 21 and 22, parallel to key 20.
    bool WriteAnalyzed(GPreferences& record) const;
    bool WriteLists(GPreferences& record) const;

    const std::vector<Row>& Rows() const { return m_rows; }
    const std::string& Name(int32_t row) const;
    bool IsSymbolic(int32_t row) const;
    static const char* Text(Choice c) { return c == kYes ? "Yes" : c == kNo ? "No" : ""; }
    Choice MineOf(int32_t row) const { return m_rows[size_t(row)].weight == 0.0 ? kNo : kYes; }
    // Empty for an object that is not symbolic.
    Choice ReassignOf(int32_t row) const;

    Fields FieldsFor(const std::vector<int32_t>& selected) const;
    // "No" stores 0.0; "Yes" stores 1.0 only over 0.0 (another weight is kept).
    void SetMine(const std::vector<int32_t>& rows, Choice c);
    void SetReassign(const std::vector<int32_t>& rows, Choice c);
    // Every object mined, every symbolic object reassigning; the object to analyze stays.
    void SetDefaults();

    int32_t Analyzed() const { return m_analyzed; } // -1 none
    void SetAnalyzed(int32_t id) { m_analyzed = m_edit->ValidObject(id) ? id : -1; }

private:
    const BuildingOptionsEdit* m_edit;
    std::vector<Row> m_rows;
    int32_t m_listCount = 0; // the length of key 20
    int32_t m_analyzed = -1;
};
