#pragma once
// Property sheets and wizards with the page contract: a page may refuse to be left (its
// kill-active step answers false), may skip itself (its set-active step answers false) and
// may choose the page that follows (its next and back steps answer a template id).
#include <QDialog>
#include <QString>
#include <QWidget>
#include <vector>

#include "platform/CDialog.h"

class CPropertySheet;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;

class CPropertyPage : public QWidget, public CVScrollSink {
    Q_OBJECT
public:
    explicit CPropertyPage(int templateId = 0, QWidget* parent = nullptr);

    int TemplateId() const { return m_templateId; }
    QString Caption() const { return windowTitle(); }

    virtual bool OnInitDialog(); // once, before the page is first shown
    virtual void DoDataExchange(CDataExchange*) {}
    bool UpdateData(bool save = true);
    virtual bool OnSetActive() { return true; } // false: the page skips itself
    virtual bool OnKillActive();                // false: the page is not left
    // 0 the next (previous) page in order, -1 stay, any other value the template id to go to.
    virtual int OnWizardNext() { return 0; }
    virtual int OnWizardBack() { return 0; }
    virtual bool OnWizardFinish() { return true; } // false: the wizard stays open
    virtual void OnOK() {}
    virtual void OnCancel() {}
    // OK and Apply reach every page that was created; false keeps the sheet on this page.
    virtual bool OnApply() {
        OnOK();
        return true;
    }
    void SetModified(bool modified = true);
    bool IsModified() const { return m_modified; }
    bool IsInitialised() const { return m_initialised; }
    void OnVScroll(int, int, QWidget*) override {}

    CPropertySheet* GetParentSheet() const { return m_sheet; }

private:
    friend class CPropertySheet;
    bool Initialise();
    int m_templateId;
    bool m_initialised = false;
    bool m_modified = false;
    CPropertySheet* m_sheet = nullptr;
};

class CPropertySheet : public QDialog {
    Q_OBJECT
public:
    enum WizardButton { Back = 1, Next = 2, Finish = 4, DisabledFinish = 8 };
    enum Button { ButtonBack, ButtonNext, ButtonFinish, ButtonCancel, ButtonOK, ButtonApply };

    explicit CPropertySheet(const QString& caption, QWidget* parent = nullptr, int selectPage = 0);

    void AddPage(CPropertyPage* page); // the sheet owns its pages
    int GetPageCount() const { return int(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CPropertyPage* page) const;
    int GetActiveIndex() const { return m_active; }
    CPropertyPage* GetActivePage() const { return GetPage(m_active); }
    bool SetActivePage(int index);

    void SetWizardMode() { m_wizard = true; }
    // The one size of every wizard: its page area and its buttons.
    QSize WizardSize() const;
    bool IsWizard() const { return m_wizard; }
    void SetWizardButtons(int flags);
    int WizardButtons() const { return m_wizardButtons; }
    void SetFinishText(const QString& text);
    // A note above the buttons that stays over every page (empty: none), for what the user
    // should know without being stopped.
    void SetNote(const QString& text);
    QString Note() const { return m_noteText; }
    // Sheets whose pages only take effect on OK show no Apply button.
    void SetApplyButton(bool shown) { m_hasApply = shown; }

    int DoModal();
    // Prepares the sheet and its first page without showing it.
    void Prepare();
    void PageModified();
    // The effect of pressing a button of the sheet (tests drive wizards through this).
    bool PressButton(Button button);

protected:
    void reject() override;

private:
    void Build();
    bool Activate(int index, int direction);
    // The active page is left, then every created page applies; false when one refused.
    bool ApplyPages();
    int IndexOfTemplate(int templateId) const;
    void UpdateButtons();

    std::vector<CPropertyPage*> m_pages;
    int m_active = -1;
    int m_startPage;
    bool m_wizard = false;
    bool m_built = false;
    bool m_hasApply = true;
    int m_wizardButtons = Back | Next;
    QStackedWidget* m_stack = nullptr;
    QTabBar* m_tabs = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_finish = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_note = nullptr;
    QString m_noteText;
};
