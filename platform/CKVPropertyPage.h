#pragma once
#include "platform/CPropertySheet.h"

class CPictureCtrl;

// Base of the option and wizard pages: picture 243 in placeholder 1252 and spin-control steps.
class CKVPropertyPage : public CPropertyPage {
    Q_OBJECT
public:
    explicit CKVPropertyPage(int templateId = 0, QWidget* parent = nullptr);
    ~CKVPropertyPage() override;
    bool OnInitDialog() override;
    void OnVScroll(int code, int position, QWidget* control) override;
    CPictureCtrl* PictureControl() const { return m_picture; }

private:
    CPictureCtrl* m_picture = nullptr;
};
