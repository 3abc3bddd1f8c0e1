#pragma once
#include "platform/CKVPropertyPage.h"

class QComboBox;

// "Languages": the language of the user interface from the next start.
class CPreferencesGeneral : public CKVPropertyPage {
    Q_OBJECT
public:
    CPreferencesGeneral();

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnSetActive() override { return CKVPropertyPage::OnSetActive(); }
    // A language whose library is missing keeps the page.
    bool OnKillActive() override;
    // The choice reaches the profile only here, so Cancel leaves it as it was.
    bool OnApply() override;
    QComboBox* Languages() const { return m_languages; }

private:
    // The chosen language's name and upper-case code; false with no choice.
    bool Chosen(QString* name, QString* code) const;
    QComboBox* m_languages;
    QString m_checkedCode;
};
