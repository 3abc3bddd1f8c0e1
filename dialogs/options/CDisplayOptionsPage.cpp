/*
 * Saves a display page in two stages: leaving it tries the keys on a private copy, and applying
 * writes them to the real record before the callback runs.
 */
#include "dialogs/options/CDisplayOptionsPage.h"

#include "data/KVTreePreferences.h"
#include "dialogs/options/DisplayOptionIds.h"

namespace {
int Registered(int templateId) {
    RegisterDisplayOptionTexts();
    return templateId;
}
} // namespace

CDisplayOptionsPage::CDisplayOptionsPage(int templateId, GPreferences* record,
                                         DisplayApplyCallback apply, void* userData,
                                         KVIndTree* tree)
    : CKVPropertyPage(Registered(templateId)), m_record(record), m_apply(apply),
      m_userData(userData), m_tree(tree) {
    // A null record or one of another type leaves m_copy empty, and OnKillActive then skips the
    // trial write.
    if (auto* display = dynamic_cast<KVTreePreferences*>(record))
        m_copy = std::make_unique<KVTreePreferences>(*display);
}

CDisplayOptionsPage::~CDisplayOptionsPage() = default;

bool CDisplayOptionsPage::OnKillActive() {
    // The copy answers a write as the record would (an unknown key or type fails the same way).
    if (m_copy && !WriteKeys(*m_copy)) return false;
    return CKVPropertyPage::OnKillActive();
}

// The callback comes last because it receives the record with the new keys. A zero result makes
// Apply fail, but the keys stay written.
bool CDisplayOptionsPage::OnApply() {
    if (m_record && !WriteKeys(*m_record)) return false;
    if (!m_apply) return CKVPropertyPage::OnApply();
    return m_apply(m_userData, m_record) != 0;
}
