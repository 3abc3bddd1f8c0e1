#pragma once
#include <memory>
#include <vector>

#include "app/CKVPropertyPage.h"

class CStyledStatic;
class QFont;

// A wizard page: static texts marked '*', '+' or '=' become titles, bullets and body text in
// three fonts shared by every wizard page alive; bitmap statics show the wizard picture.
class CWizardPage : public CKVPropertyPage {
    Q_OBJECT
public:
    explicit CWizardPage(int templateId = 0, int captionId = 0, QWidget* parent = nullptr);
    ~CWizardPage() override;

    void DoDataExchange(CDataExchange*) override {}
    bool OnInitDialog() override;
    const std::vector<std::unique_ptr<CStyledStatic>>& StyledStatics() const { return m_statics; }

    static const QFont* TitleFont();
    static const QFont* BulletFont();
    static const QFont* TextFont();
    static int PagesAlive();

private:
    std::vector<std::unique_ptr<CStyledStatic>> m_statics;
};
