/*
 * Splits the objects into a priority list in the user's order and an available list in ascending
 * id order, and moves items between or within them. Read builds both lists, each move keeps them
 * free of shared ids, and Write stores the priority list alone. The object to analyze is in
 * neither list. Moves take positions and answer new positions, so a view can restore its selection
 * after refilling.
 */
#include "dialogs/options/PriorityOptions.h"

#include <algorithm>

#include "data/KVIndPreferences.h"

// With five objects, object 2 analyzed and a stored list of 4, 1, 4, 9, 2, the priority becomes 4,
// 1 and the available list 0, 3. If the stored list cannot be read, the priority is empty and the
// other objects are all available.
void PriorityOptions::Read(const GPreferences& record) {
    int32_t analyzed = -1;
    if (record.get(KVIndPreferences::kConcept, &analyzed) != 0 || !m_edit->ValidObject(analyzed))
        analyzed = -1;
    m_analyzed = analyzed;
    std::vector<bool> placed(size_t(m_edit->ObjectCount()), false);
    m_priority.clear();
    T_KVList<int32_t> sorted(16, 16);
    if (record.get(KVIndPreferences::kSortedAttributes, &sorted) == 0)
        for (int32_t i = 0; i < sorted.getCount(); ++i) {
            const int32_t id = sorted[i];
            if (!m_edit->ValidObject(id) || placed[size_t(id)] || id == analyzed) continue;
            placed[size_t(id)] = true;
            m_priority.push_back(id);
        }
    m_available.clear();
    for (int32_t id = 0; id < m_edit->ObjectCount(); ++id)
        if (!placed[size_t(id)] && id != analyzed) m_available.push_back(id);
}

// The former object to analyze returns to the available list, even if it had a priority before it
// was chosen. An invalid or unchanged id leaves everything as it is.
bool PriorityOptions::SetAnalyzed(int32_t analyzed) {
    if (!m_edit->ValidObject(analyzed) || analyzed == m_analyzed) return false;
    const int32_t old = m_analyzed;
    m_analyzed = analyzed;
    std::erase(m_priority, analyzed);
    std::erase(m_available, analyzed);
    if (old >= 0) Restore({old});
    return true;
}

bool PriorityOptions::Write(GPreferences& record) const {
    T_KVList<int32_t> sorted(16, 16);
    for (int32_t id : m_priority)
        sorted.push(id);
    return record.set(KVIndPreferences::kSortedAttributes, sorted) == 0;
}

// Turns positions into one flag per item, so the order of a selection and repeated positions do
// not matter; positions outside the list are ignored.
std::vector<bool> PriorityOptions::Marks(const std::vector<int32_t>& rows, size_t size) const {
    std::vector<bool> marks(size, false);
    for (int32_t r : rows)
        if (r >= 0 && size_t(r) < size) marks[size_t(r)] = true;
    return marks;
}

// The ids must not be in m_available already, since the merge would keep both copies. m_available
// must be ascending, which Read establishes and the moves preserve.
void PriorityOptions::Restore(const std::vector<int32_t>& ids) {
    // ids ascending: one merge keeps dictionary order.
    std::vector<int32_t> sortedIds(ids);
    std::sort(sortedIds.begin(), sortedIds.end());
    std::vector<int32_t> merged;
    merged.reserve(m_available.size() + sortedIds.size());
    std::merge(m_available.begin(), m_available.end(), sortedIds.begin(), sortedIds.end(),
               std::back_inserter(merged));
    m_available.swap(merged);
}

// Items are appended in available order, whatever the order of the selection. With 0, 1, 3, 5
// available and 4 in priority, rows 3 and 1 give priority 4, 1, 5 and the answer 1, 2.
std::vector<int32_t> PriorityOptions::Add(const std::vector<int32_t>& availableRows) {
    const std::vector<bool> marks = Marks(availableRows, m_available.size());
    std::vector<int32_t> kept, added;
    for (size_t i = 0; i < m_available.size(); ++i)
        (marks[i] ? m_priority : kept).push_back(m_available[i]);
    const size_t count = m_available.size() - kept.size();
    for (size_t i = m_priority.size() - count; i < m_priority.size(); ++i)
        added.push_back(int32_t(i));
    m_available.swap(kept);
    return added;
}

std::vector<int32_t> PriorityOptions::Remove(const std::vector<int32_t>& priorityRows) {
    const std::vector<bool> marks = Marks(priorityRows, m_priority.size());
    std::vector<int32_t> kept, removed;
    for (size_t i = 0; i < m_priority.size(); ++i)
        (marks[i] ? removed : kept).push_back(m_priority[i]);
    m_priority.swap(kept);
    Restore(removed);
    std::vector<int32_t> rows;
    // Positions are searched only after Restore, when the ids are in place. Removing 4, 1 with 0,
    // 3 available gives 0, 1, 3, 4, hence positions 3, 1, which are then sorted.
    for (int32_t id : removed)
        rows.push_back(int32_t(std::lower_bound(m_available.begin(), m_available.end(), id) -
                               m_available.begin()));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The moved items keep their order among themselves, as do the rest: rows 1 and 3 of A, B, C, D
// give B, D, A, C.
std::vector<int32_t> PriorityOptions::Top(const std::vector<int32_t>& rows) {
    const std::vector<bool> marks = Marks(rows, m_priority.size());
    std::vector<int32_t> moved, rest, selection;
    for (size_t i = 0; i < m_priority.size(); ++i)
        (marks[i] ? moved : rest).push_back(m_priority[i]);
    // Must run before the rest is appended, while moved still holds the selected items alone.
    for (size_t i = 0; i < moved.size(); ++i)
        selection.push_back(int32_t(i));
    moved.insert(moved.end(), rest.begin(), rest.end());
    m_priority.swap(moved);
    return selection;
}

std::vector<int32_t> PriorityOptions::Bottom(const std::vector<int32_t>& rows) {
    const std::vector<bool> marks = Marks(rows, m_priority.size());
    std::vector<int32_t> moved, rest, selection;
    for (size_t i = 0; i < m_priority.size(); ++i)
        (marks[i] ? moved : rest).push_back(m_priority[i]);
    // Uses rest.size() as the first new position, so it must run before rest grows.
    for (size_t i = 0; i < moved.size(); ++i)
        selection.push_back(int32_t(rest.size() + i));
    rest.insert(rest.end(), moved.begin(), moved.end());
    m_priority.swap(rest);
    return selection;
}

// The marks travel with the items, so a selected block moves up one step together: marks 0 1 1 0
// become 1 0 1 0 and then 1 1 0 0.
std::vector<int32_t> PriorityOptions::Up(const std::vector<int32_t>& rows) {
    std::vector<bool> marks = Marks(rows, m_priority.size());
    // A selected item with an unselected one just above trades places with it; a selected
    // block at the top stays.
    for (size_t i = 1; i < m_priority.size(); ++i)
        if (marks[i] && !marks[i - 1]) {
            std::swap(m_priority[i], m_priority[i - 1]);
            marks[i] = false;
            marks[i - 1] = true;
        }
    std::vector<int32_t> selection;
    for (size_t i = 0; i < marks.size(); ++i)
        if (marks[i]) selection.push_back(int32_t(i));
    return selection;
}

std::vector<int32_t> PriorityOptions::Down(const std::vector<int32_t>& rows) {
    std::vector<bool> marks = Marks(rows, m_priority.size());
    // Runs from the last index down to 1, so an item moved down is not picked up again in the same
    // pass. A list of none or one skips the loop.
    for (size_t i = m_priority.size(); i-- > 1;)
        if (marks[i - 1] && !marks[i]) {
            std::swap(m_priority[i], m_priority[i - 1]);
            marks[i - 1] = false;
            marks[i] = true;
        }
    std::vector<int32_t> selection;
    for (size_t i = 0; i < marks.size(); ++i)
        if (marks[i]) selection.push_back(int32_t(i));
    return selection;
}

void PriorityOptions::SetDefaults() {
    // Must come before the clear, as it reads the ids from m_priority.
    Restore(m_priority);
    m_priority.clear();
}
