#pragma once
#include "dialogs/options/OptionApply.h"
#include "platform/CKVPropertyPage.h"

class KVDataBase;
class QRadioButton;

// "Labels": whether objects and values are shown by their codes or their labels.
class CPreferencesName : public CKVPropertyPage {
    Q_OBJECT
public:
    CPreferencesName(KVDataBase* data, PrefApplyCallback apply, void* user);

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnKillActive() override;
    // The choices reach the data base only here, so Cancel leaves it as it was.
    bool OnApply() override;
    void OnDefault();
    // Whether an apply changed one of the data base's flags.
    bool NamesChanged() const { return m_changed; }

private:
    void Pick(int* on, int* off);
    void* m_user;
    KVDataBase* m_data;
    PrefApplyCallback m_apply; // kept, never called
    int m_objectsByCode = 0;
    int m_objectsByLabel = 1;
    int m_valuesByCode = 0;
    int m_valuesByLabel = 1;
    bool m_changed = false;
};
