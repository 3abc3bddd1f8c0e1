/*
 * Runs a set of pages as a tabbed dialog or as a wizard. Prepare() builds the widgets once and
 * activates the start page, and DoModal() then runs the dialog. A page is initialised when it is
 * first activated; before the user leaves it, OnKillActive stores its controls and may refuse. The
 * buttons all lead to PressButton, which asks the pages before it moves on or closes. The order of
 * the page list is also the order of the tabs, so one index serves both.
 */
#include "platform/CPropertySheet.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "platform/CLongOperation.h"
#include "platform/VorelResources.h"

CPropertyPage::CPropertyPage(int templateId, QWidget* parent)
    : QWidget(parent), m_templateId(templateId) {
    // The caption comes with the template's texts (a language library may replace it).
    if (templateId) setWindowTitle(VorelRes::DialogText(templateId, 0, ""));
}

bool CPropertyPage::OnInitDialog() {
    UpdateData(false);
    return true;
}

bool CPropertyPage::UpdateData(bool save) {
    // Both directions run the same DoDataExchange: false fills the controls from the page's data,
    // true reads them back and may fail.
    return ExchangeData(this, save, [this](CDataExchange* dx) { DoDataExchange(dx); });
}

bool CPropertyPage::OnKillActive() {
    return UpdateData(true);
}

void CPropertyPage::SetModified(bool modified) {
    m_modified = modified;
    if (m_sheet) m_sheet->PageModified();
}

bool CPropertyPage::Initialise() {
    if (m_initialised) return true;
    // Set before the call, so OnInitDialog runs once even if it fails or leads back here.
    m_initialised = true;
    return OnInitDialog();
}

CPropertySheet::CPropertySheet(const QString& caption, QWidget* parent, int selectPage)
    : QDialog(parent), m_startPage(selectPage) {
    setWindowTitle(caption);
}

void CPropertySheet::AddPage(CPropertyPage* page) {
    if (!page) return;
    page->m_sheet = this;
    // The sheet becomes the page's Qt parent and deletes it along with itself.
    page->setParent(this);
    page->hide();
    m_pages.push_back(page);
    // Build() takes in the pages added before it; a later page must join the stack and the tabs
    // here to keep their order equal to the list's.
    if (m_built) {
        m_stack->addWidget(page);
        if (m_tabs) m_tabs->addTab(page->Caption());
    }
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
    return index >= 0 && index < int(m_pages.size()) ? m_pages[size_t(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i] == page) return int(i);
    return -1;
}

int CPropertySheet::IndexOfTemplate(int templateId) const {
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i]->TemplateId() == templateId) return int(i);
    return -1;
}

void CPropertySheet::Build() {
    if (m_built) return;
    m_built = true;
    auto* layout = new QVBoxLayout(this);
    if (!m_wizard) {
        m_tabs = new QTabBar(this);
        for (auto* p : m_pages)
            m_tabs->addTab(p->Caption());
        layout->addWidget(m_tabs);
        // Connected after the tabs are added, because the first tab added makes the bar emit
        // currentChanged, which would activate a page before the stack exists.
        connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
            if (index != m_active && !SetActivePage(index)) {
                // The bar has already moved to the clicked tab, so a refusal moves it back, with
                // signals blocked to keep this handler from running again.
                const QSignalBlocker block(m_tabs);
                m_tabs->setCurrentIndex(m_active);
            }
        });
    }
    m_stack = new QStackedWidget(this);
    for (auto* p : m_pages)
        m_stack->addWidget(p);
    layout->addWidget(m_stack, 1);
    // The note, when there is one, sits between the page and the buttons.
    m_note = new QLabel(m_noteText, this);
    m_note->setWordWrap(true);
    m_note->setVisible(!m_noteText.isEmpty());
    layout->addWidget(m_note);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto make = [&](const QString& text, Button b) {
        auto* btn = new QPushButton(text, this);
        // An auto-default button in a dialog becomes the default when it gains focus, which would
        // take Return away from the button chosen below.
        btn->setAutoDefault(false);
        connect(btn, &QPushButton::clicked, this, [this, b] { PressButton(b); });
        buttons->addWidget(btn);
        return btn;
    };
    if (m_wizard) {
        m_back = make(tr("< &Back"), ButtonBack);
        m_next = make(tr("&Next >"), ButtonNext);
        m_finish = make(tr("Finish"), ButtonFinish);
        m_cancel = make(tr("Cancel"), ButtonCancel);
    } else {
        m_ok = make(tr("OK"), ButtonOK);
        m_cancel = make(tr("Cancel"), ButtonCancel);
        if (m_hasApply) m_apply = make(tr("&Apply"), ButtonApply);
        m_ok->setDefault(true);
    }
    layout->addLayout(buttons);
    // A wizard keeps one size whatever page it shows and whichever pages it has.
    if (m_wizard) setFixedSize(WizardSize());
}

QSize CPropertySheet::WizardSize() const {
    // The page area is the standard wizard page's width, 317 dialog units of the sheet's font,
    // by 236 units, which hold the tallest import page with the spacing of these layouts; a
    // page that asks for more still gets it.
    const QFontMetrics metrics(font());
    // A horizontal dialog unit is a quarter of the average letter width, a vertical one an eighth
    // of the font height. If the 52 letters measure 364 pixels, the average is 7 and the unit
    // 1.75, so 317 units give 554 pixels.
    const double unitX = metrics.horizontalAdvance(QStringLiteral(
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                         52.0 / 4.0;
    const double unitY = metrics.height() / 8.0;
    QSize page(int(317 * unitX), int(236 * unitY));
    if (m_stack) page = page.expandedTo(m_stack->minimumSizeHint());
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    const int spacing = layout() ? layout()->spacing() : 0;
    const int buttons = m_next ? m_next->sizeHint().height() : 0;
    return QSize(page.width() + margins.left() + margins.right(),
                 page.height() + spacing + buttons + margins.top() + margins.bottom());
}

// Does not ask the old page for permission; callers run its OnKillActive first. A direction of 0
// tries only the given page, while 1 and -1 walk on to the end of the list. On failure the active
// page remains the same.
bool CPropertySheet::Activate(int index, int direction) {
    // Pages that skip themselves pass the activation on in the same direction.
    while (index >= 0 && index < GetPageCount()) {
        CPropertyPage* page = m_pages[size_t(index)];
        page->Initialise();
        if (page->OnSetActive()) {
            if (CPropertyPage* old = GetActivePage(); old && old != page) old->hide();
            m_active = index;
            if (m_stack) m_stack->setCurrentWidget(page);
            page->show();
            if (m_tabs) {
                const QSignalBlocker block(m_tabs);
                m_tabs->setCurrentIndex(index);
            }
            UpdateButtons();
            return true;
        }
        if (direction == 0) return false;
        index += direction;
    }
    return false;
}

bool CPropertySheet::SetActivePage(int index) {
    if (index < 0 || index >= GetPageCount()) return false;
    if (CPropertyPage* current = GetActivePage();
        current && index != m_active && !current->OnKillActive())
        return false;
    // A wizard passes over a refusing page in the direction of the jump. A tab that refuses is not
    // replaced by its neighbour.
    return Activate(index, m_wizard ? (index >= m_active ? 1 : -1) : 0);
}

void CPropertySheet::SetWizardButtons(int flags) {
    m_wizardButtons = flags;
    UpdateButtons();
}

void CPropertySheet::SetFinishText(const QString& text) {
    // The button must exist before it can be renamed. Since this builds the whole sheet, the
    // choice between wizard and tabs has to be made earlier.
    Build();
    if (m_finish) m_finish->setText(text);
}

void CPropertySheet::SetNote(const QString& text) {
    m_noteText = text;
    // Before the sheet is built only the text is kept, and Build() puts it into the label.
    if (!m_note) return;
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
}

void CPropertySheet::UpdateButtons() {
    if (!m_wizard || !m_back) return;
    m_back->setEnabled(m_wizardButtons & Back);
    m_next->setEnabled(m_wizardButtons & Next);
    // The Finish flag puts Finish in the place of Next. DisabledFinish shows the button greyed,
    // and it wins when both flags are set.
    m_finish->setEnabled((m_wizardButtons & Finish) && !(m_wizardButtons & DisabledFinish));
    m_finish->setVisible((m_wizardButtons & (Finish | DisabledFinish)) != 0);
    m_next->setVisible(!(m_wizardButtons & Finish));
    // Return presses Next, or Finish where Next gives way to it.
    m_next->setDefault(m_next->isVisibleTo(this));
    m_finish->setDefault(!m_next->isVisibleTo(this));
}

bool CPropertySheet::PressButton(Button button) {
    // While a long operation runs every button is refused, Cancel included, so the sheet cannot
    // close beneath it.
    if (CLongOperation::Running()) return false;
    CPropertyPage* page = GetActivePage();
    switch (button) {
    case ButtonBack:
    case ButtonNext: {
        if (!page) return false;
        const bool next = button == ButtonNext;
        // The page answers -1 to stay, 0 for the neighbouring page, or the template id of the page
        // to go to. From page 2, an answer of 0 to Next leads to page 3; an id that no page has
        // leaves the wizard where it is.
        const int answer = next ? page->OnWizardNext() : page->OnWizardBack();
        if (answer == -1) return false;
        int target = answer == 0 ? m_active + (next ? 1 : -1) : IndexOfTemplate(answer);
        if (target < 0 || target >= GetPageCount()) return false;
        // This runs after OnWizardNext or OnWizardBack, so those see the page's data before the
        // controls are stored, unless the page stores them itself. Finish works the other way
        // round.
        if (!page->OnKillActive()) return false;
        const int from = m_active;
        if (!Activate(target, next ? 1 : -1)) {
            // No page in that direction accepted, so the current one, already told that it was
            // being left, is activated again.
            Activate(from, 0);
            return false;
        }
        return true;
    }
    case ButtonFinish:
        if (page && !page->OnKillActive()) return false;
        if (page && !page->OnWizardFinish()) return false;
        // Pages that were never shown have not been initialised and are not told.
        for (auto* p : m_pages)
            if (p->IsInitialised()) p->OnOK();
        done(Accepted);
        return true;
    case ButtonOK:
        if (!ApplyPages()) return false;
        done(Accepted);
        return true;
    case ButtonApply:
        if (!m_hasApply || !ApplyPages()) return false;
        if (m_apply) m_apply->setEnabled(false);
        return true;
    case ButtonCancel:
        for (auto* p : m_pages)
            if (p->IsInitialised()) p->OnCancel();
        done(Rejected);
        return true;
    }
    return false;
}

bool CPropertySheet::ApplyPages() {
    if (CPropertyPage* page = GetActivePage(); page && !page->OnKillActive()) return false;
    // Pages apply in order and stop at the first refusal; those before it have applied already and
    // are not undone. The modified marks are cleared only when all have accepted.
    for (size_t i = 0; i < m_pages.size(); ++i) {
        CPropertyPage* p = m_pages[i];
        if (!p->IsInitialised() || p->OnApply()) continue;
        // The page that refused is shown so the user can mend it.
        if (int(i) != m_active) Activate(int(i), 0);
        return false;
    }
    for (auto* p : m_pages)
        p->m_modified = false;
    return true;
}

void CPropertySheet::reject() {
    // Escape and the title bar's close button arrive here in Qt, so the pages get their OnCancel
    // on these ways out too.
    PressButton(ButtonCancel);
}

void CPropertySheet::Prepare() {
    Build();
    // A start page outside the list is brought into range, and one that refuses passes on to the
    // next. An already active page is kept on a second call.
    if (m_active < 0) Activate(qBound(0, m_startPage, qMax(0, GetPageCount() - 1)), 1);
    UpdateButtons();
    // Comes last because a page may call SetModified while it is being initialised, which would
    // leave Apply enabled before the user has changed anything.
    if (m_apply) m_apply->setEnabled(false);
}

void CPropertySheet::PageModified() {
    if (m_apply) m_apply->setEnabled(true);
}

int CPropertySheet::DoModal() {
    Prepare();
    // The results 1 and 2 equal Prompt::IdOK and Prompt::IdCancel.
    return exec() == Accepted ? 1 : 2;
}
