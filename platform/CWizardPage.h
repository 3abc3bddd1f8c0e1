#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/CKVPropertyPage.h"

class CStyledStatic;
class QFont;

// Window message 0x11F0 as wizards and their pages answer it: 0 is stored in the integer the
// second parameter points to, and the answer is 0. Nothing in the program sends it.
constexpr unsigned kWizardMessage11F0 = 0x11F0;
intptr_t AnswerWizardMessage11F0(uintptr_t wParam, intptr_t lParam);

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
    // A window message sent to the page: 0x11F0 is handled, any other goes unanswered (0).
    intptr_t SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam);

    static const QFont* TitleFont();
    static const QFont* BulletFont();
    static const QFont* TextFont();
    static int PagesAlive();

private:
    std::vector<std::unique_ptr<CStyledStatic>> m_statics;
};
