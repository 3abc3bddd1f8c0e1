#pragma once
#include <memory>

#include "dialogs/options/OptionApply.h"
#include "platform/CKVPropertyPage.h"

class GPreferences;
class KVIndTree;
class KVTreePreferences;

// The display pages' apply callback: (user data, the edited record); non-zero on success.
using DisplayApplyCallback = PrefApplyCallback;

// Base of the display-option pages. A page left writes its keys into a copy of the record, so
// Cancel undoes every page; OK and Apply write them into the record and call the callback.
class CDisplayOptionsPage : public CKVPropertyPage {
    Q_OBJECT
public:
    ~CDisplayOptionsPage() override;
    bool OnKillActive() override;
    bool OnApply() override;
    GPreferences* Record() const { return m_record; }
    KVIndTree* Tree() const { return m_tree; }

protected:
    CDisplayOptionsPage(int templateId, GPreferences* record, DisplayApplyCallback apply,
                        void* userData, KVIndTree* tree);
    // The page's keys from its members, in the page's order; false at the first failed write.
    virtual bool WriteKeys(GPreferences& record) = 0;
    // With a tree, every data exchange enables the sheet's Apply button.
    void MarkModified() {
        if (m_tree) SetModified();
    }

private:
    GPreferences* m_record;
    std::unique_ptr<KVTreePreferences> m_copy;
    DisplayApplyCallback m_apply;
    void* m_userData;
    KVIndTree* m_tree;
};
