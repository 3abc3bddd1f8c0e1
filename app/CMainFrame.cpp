/*
 * Turns menu, toolbar and key input into numbered commands and sends them to whoever handles them.
 * Each command id has one shared QAction, so text, keys, check mark and enabled state agree
 * wherever it is shown. A trigger goes to RouteCommand, which first asks through OnCmdMsg whether
 * the command is enabled and then runs it the same way; UpdateCommandUI asks the same question for
 * all actions. OnCreate must run before the rest, as it makes the work area, menus and bars they
 * use. While a CLongOperation runs, commands, drops and closing are refused.
 */
#include "app/CMainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWhatsThis>

#include "app/CToolbarsDialog.h"
#include "app/CVorelApp.h"
#include "app/CWindowPlacementRecord.h"
#include "app/CWorkArea.h"
#include "platform/CDocTemplate.h"
#include "platform/CDocument.h"
#include "platform/CLongOperation.h"
#include "platform/CProfileSection.h"
#include "platform/CPrompt.h"
#include "platform/CView.h"
#include "platform/CommandIds.h"
#include "platform/VorelFlags.h"
#include "platform/VorelResources.h"

namespace {
// Swallows tool tip events while the flag is off. It reads the flag through a pointer, so a change
// made by ApplyToolTips counts from the next event without touching the buttons.
class ToolTipFilter : public QObject {
public:
    explicit ToolTipFilter(const bool* on, QObject* parent) : QObject(parent), m_on(on) {}
    bool eventFilter(QObject*, QEvent* e) override {
        return e->type() == QEvent::ToolTip && !*m_on;
    }

private:
    const bool* m_on;
};

// Resource menu texts hold the label and the keys parted by a tab: "&Open\tCtrl+O" gives "&Open"
// here and "Ctrl+O" in shortcutText, which returns an empty string when there is no tab.
QString menuText(const QString& text) {
    return text.section(QLatin1Char('\t'), 0, 0);
}
QString shortcutText(const QString& text) {
    return text.section(QLatin1Char('\t'), 1);
}
} // namespace

CMainFrame::CMainFrame() {
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(VorelRes::String(Ids::AppTitle));
    setAcceptDrops(true);
    m_toolTipFilter = new ToolTipFilter(&m_toolTips, this);

    OnCommand(Cmd::ViewToolbars, [this] { OnViewToolbars(); });
    OnCommand(
        Cmd::ViewStatusBar, [this] { statusBar()->setVisible(!statusBar()->isVisible()); },
        [this](CCmdUI& ui) { ui.SetCheck(statusBar()->isVisible() ? 1 : 0); });
    OnCommand(Cmd::Help, [this] { OnHelp(); });
    OnCommand(Cmd::HelpFinder, [this] { ShowHelpContents(); });
    OnCommand(Cmd::DefaultHelp, [this] { ShowHelpContents(); });
    OnCommand(Cmd::ContextHelp, [] { QWhatsThis::enterWhatsThisMode(); });
    auto hasWindows = [this](CCmdUI& ui) { ui.Enable(!m_area->subWindowList().isEmpty()); };
    OnCommand(
        Cmd::WindowCascade, [this] { m_area->cascadeSubWindows(); }, hasWindows);
    OnCommand(
        Cmd::WindowTile,
        [this] {
            // The tiles share the work area as it is: the main window keeps its size.
            const QSize before = size();
            m_area->tileSubWindows();
            if (size() != before) resize(before);
        },
        hasWindows);
    OnCommand(
        Cmd::WindowArrange, [this] { m_area->ArrangeIcons(); }, hasWindows);
}

CMainFrame::~CMainFrame() {
    // The work area outlives this part of the frame: it must not call back while it goes.
    if (m_area) m_area->disconnect(this);
}

// Returns the one action for a command and makes it on first use, so a command found in several
// menus and toolbars is still made once. The command's string is split at its first line break:
// the prompt for the status bar, then the tool tip.
QAction* CMainFrame::MakeAction(int id) {
    if (auto it = m_actions.find(id); it != m_actions.end()) return it->second;
    auto* a = new QAction(this);
    a->setData(id);
    const QString prompt = VorelRes::String(unsigned(id));
    a->setStatusTip(prompt.section(QLatin1Char('\n'), 0, 0));
    const QString tip = prompt.section(QLatin1Char('\n'), 1);
    if (!tip.isEmpty()) a->setToolTip(tip);
    const QString icon = QStringLiteral(":/vorel/icons/%1.svg").arg(id);
    if (QFileInfo::exists(icon)) a->setIcon(QIcon(icon));
    connect(a, &QAction::triggered, this, [this, id] { RouteCommand(id); });
    addAction(a); // keys work while any part of the frame has the focus
    m_actions[id] = a;
    return a;
}

QAction* CMainFrame::Action(int id) const {
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

// Builds one bar at the top; a 0 among the buttons makes a separator. The object name must stay
// unique and unchanged, because saveState and restoreState find a toolbar by it.
QToolBar* CMainFrame::MakeToolbar(int resourceId, int windowId, unsigned titleId,
                                  const char* objectName, std::initializer_list<int> buttons) {
    auto* bar = new QToolBar(VorelRes::String(titleId), this);
    bar->setObjectName(QLatin1String(objectName));
    bar->setProperty("vorelControlId", windowId);
    bar->setProperty("vorelResource", resourceId);
    bar->setIconSize(QSize(16, 15));
    bar->setAllowedAreas(Qt::AllToolBarAreas);
    for (int id : buttons) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* a = MakeAction(id);
        bar->addAction(a);
        if (QWidget* w = bar->widgetForAction(a)) w->installEventFilter(m_toolTipFilter);
    }
    addToolBar(Qt::TopToolBarArea, bar);
    return bar;
}

// Builds the popups of one menu resource and keeps them in m_menus without showing them; ShowMenus
// does that. Top-level entries that are not popups are skipped, so the index Popup takes counts
// popups only. A second call for the same id would add the popups again.
void CMainFrame::BuildMenus(int menuId) {
    std::vector<QMenu*>& menus = m_menus[menuId];
    for (const VorelRes::MenuEntry& popup : VorelRes::Menu(menuId)) {
        if (!popup.popup) continue;
        auto* menu = new QMenu(popup.text, this);
        for (const VorelRes::MenuEntry& item : popup.items) {
            if (item.separator) {
                menu->addSeparator();
                continue;
            }
            // One resource item stands for the whole recent-file range. Its text is kept as the
            // placeholder that UpdateRecentFiles shows on the first entry when the list is empty.
            if (item.command == Cmd::FileMruFirst) {
                for (int i = Cmd::FileMruFirst; i <= Cmd::FileMruLast; ++i)
                    menu->addAction(MakeAction(i));
                m_mruPlaceholder = menuText(item.text);
                Action(Cmd::FileMruFirst)->setText(m_mruPlaceholder);
                continue;
            }
            QAction* a = MakeAction(item.command);
            a->setText(menuText(item.text));
            // The first keys win: a command that appears in both menu sets shares one action and
            // keeps the shortcut it got first.
            if (const QString keys = shortcutText(item.text);
                !keys.isEmpty() && a->shortcut().isEmpty())
                a->setShortcut(QKeySequence(keys));
            menu->addAction(a);
        }
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
        // The popup is recognised by the text "Window", so a label with the ampersand inside the
        // word, such as "W&indow", would not get the window list.
        if (popup.text.contains(QLatin1String("Window")))
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillWindowMenu(menu); });
        menus.push_back(menu);
    }
}

// Rebuilds the window list each time the menu opens. Entries made here carry a property, so only
// they are deleted and the resource's own items stay.
void CMainFrame::FillWindowMenu(QMenu* menu) {
    // actions() returns a copy of the list, so deleting an action, which also takes it out of the
    // menu, does not disturb the loop.
    for (QAction* a : menu->actions())
        if (a->property("vorelWindowItem").toBool()) delete a;
    const auto windows = m_area->subWindowList();
    if (!windows.isEmpty()) {
        QAction* sep = menu->addSeparator();
        sep->setProperty("vorelWindowItem", true);
    }
    int n = 1;
    for (QMdiSubWindow* w : windows) {
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(n++).arg(w->windowTitle()));
        a->setProperty("vorelWindowItem", true);
        a->setCheckable(true);
        a->setChecked(w == m_area->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, w] { m_area->setActiveSubWindow(w); });
    }
}

QMenu* CMainFrame::Popup(int menuId, int index) const {
    auto it = m_menus.find(menuId);
    if (it == m_menus.end() || index < 0 || index >= int(it->second.size())) return nullptr;
    return it->second[size_t(index)];
}

// Takes the command out of these popups only. The action lives on in m_actions and on the frame,
// so its shortcut and toolbar button keep working.
void CMainFrame::RemoveMenuItem(int menuId, int command) {
    auto it = m_menus.find(menuId);
    if (it == m_menus.end()) return;
    QAction* a = Action(command);
    for (QMenu* m : it->second)
        if (a) m->removeAction(a);
}

// Returns early for the set already shown, since this is called at every window activation.
// Clearing the menu bar does not delete the popups: they belong to the frame and can be shown
// again.
void CMainFrame::ShowMenus(int menuId) {
    if (m_shownMenu == menuId) return;
    m_shownMenu = menuId;
    menuBar()->clear();
    for (QMenu* m : m_menus[menuId])
        menuBar()->addMenu(m);
}

bool CMainFrame::OnCreate() {
    m_area = new CWorkArea(this);
    m_area->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(m_area);
    BuildMenus(Res::MainFrame);
    BuildMenus(Res::ProjectType);
    ShowMenus(Res::MainFrame);
    connect(m_area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        // No active window does not mean no open window, so the project menus stay until the list
        // is empty.
        ShowMenus(w || !m_area->subWindowList().isEmpty() ? Res::ProjectType : Res::MainFrame);
        // Activation comes many times for one window; the property keeps the title signals from
        // being connected again each time.
        if (w && !w->property("vorelTitleWatched").toBool()) {
            w->setProperty("vorelTitleWatched", true);
            // After the area's own title change, which repeats the name when maximised.
            connect(w, &QMdiSubWindow::windowStateChanged, this, &CMainFrame::UpdateTitle,
                    Qt::QueuedConnection);
            connect(w, &QWidget::windowTitleChanged, this, &CMainFrame::UpdateTitle,
                    Qt::QueuedConnection);
        }
        UpdateTitle();
        UpdateCommandUI();
    });

    m_standard =
        MakeToolbar(Res::MainFrame, Res::StandardToolbarWindow, Ids::ToolbarStandard, "Standard",
                    {Cmd::FileNew, Cmd::FileOpen, Cmd::FileSave, 0, Cmd::EditCut, Cmd::EditCopy,
                     Cmd::EditPaste, 0, Cmd::FilePrint, Cmd::HelpFinder, Cmd::ContextHelp});
    m_model = MakeToolbar(Res::ModelToolbar, Res::ModelToolbar, Ids::ToolbarModel, "Model",
                          {Cmd::BuildFullTree, Cmd::BuildRootNode, 0, Cmd::ExpandTreeOneLevel,
                           Cmd::CollapseTreeOneLevel, 0, Cmd::ExpandSelection,
                           Cmd::CollapseSelection, Cmd::ExpandSelectionOneLevel,
                           Cmd::ExpandSelectionWith, 0, Cmd::TreeBrowser, Cmd::TreeCaption});
    m_mine = MakeToolbar(Res::MineToolbar, Res::MineToolbar, Ids::ToolbarMine, "Mine",
                         {Cmd::DiscoverRules, Cmd::Visualize, Cmd::WhatIf, Cmd::Segment});
    if (!m_standard || !m_model || !m_mine) return false;

    QStatusBar* bar = statusBar();
    bar->setProperty("vorelControlId", Res::StatusBarWindow);
    for (int id : {Res::IndicatorCaps, Res::IndicatorNum, Res::IndicatorScroll}) {
        auto* label = new QLabel(VorelRes::String(unsigned(id)), bar);
        label->setProperty("vorelControlId", id);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 10);
        label->setEnabled(false); // the lock keys' state is not known here
        bar->addPermanentWidget(label);
        m_indicators.push_back(label);
    }
    const QString ready = VorelRes::String(Ids::Ready);
    bar->showMessage(ready);
    // Qt reports an empty text when a temporary message or a status tip goes away. Showing the
    // ready text sends the signal again, but with text, so it does not loop.
    connect(bar, &QStatusBar::messageChanged, bar, [bar, ready](const QString& text) {
        if (text.isEmpty()) bar->showMessage(ready);
    });

    // The frame's accelerators that no menu item shows.
    MakeAction(Cmd::Help)->setShortcut(QKeySequence(Qt::Key_F1));
    MakeAction(Cmd::ContextHelp)->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    for (QAction* a : {Action(Cmd::Help), Action(Cmd::ContextHelp)})
        a->setShortcutContext(Qt::ApplicationShortcut);

    ApplyToolTips();
    for (QToolBar* t : {m_standard, m_model, m_mine})
        t->setFloatable(true);
    UpdateRecentFiles();
    UpdateCommandUI();
    return true;
}

void CMainFrame::UpdateTitle() {
    if (!m_area) return;
    // The caption names the active project window; a maximised one in brackets, once.
    const QString app = VorelRes::String(Ids::AppTitle);
    QMdiSubWindow* w = m_area->activeSubWindow();
    if (!w || w->windowTitle().isEmpty())
        setWindowTitle(app);
    else if (w->isMaximized())
        setWindowTitle(app + QStringLiteral(" - [") + w->windowTitle() + QLatin1Char(']'));
    else
        setWindowTitle(app + QStringLiteral(" - ") + w->windowTitle());
}

CMDIChildFrame* CMainFrame::ActiveChildFrame() const {
    return m_area ? qobject_cast<CMDIChildFrame*>(m_area->activeSubWindow()) : nullptr;
}

// With a CCmdUI the call asks for the command's state; with null it runs the command. The first
// target to return true ends the search. A child with panes is asked before the document and, if
// it declines, again after it; a child with no active view is still asked.
bool CMainFrame::OnCmdMsg(int id, CCmdUI* ui) {
    if (CMDIChildFrame* child = ActiveChildFrame()) {
        CView* view = child->GetActiveView();
        if (view && view->OnCmdMsg(id, ui)) return true;
        // A frame of several panes decides for all of them, whichever has the focus.
        if (child->HasPanes() && child->OnCmdMsg(id, ui)) return true;
        if (view && view->GetDocument() && view->GetDocument()->OnCmdMsg(id, ui)) return true;
        if (child->OnCmdMsg(id, ui)) return true;
    }
    if (CCmdTarget::OnCmdMsg(id, ui)) return true;
    if (CVorelApp* app = CVorelApp::Instance()) return app->OnCmdMsg(id, ui);
    return false;
}

// Asks for the state afresh, because the action's enabled state dates from the last
// UpdateCommandUI and may be out of date. The command runs only if a target answers and leaves it
// enabled.
bool CMainFrame::RouteCommand(int id) {
    if (CLongOperation::Running()) return false; // no re-entry while a long operation pumps events
    CCmdUI ui(id);
    if (!OnCmdMsg(id, &ui) || !ui.Enabled()) return false;
    return OnCmdMsg(id, nullptr);
}

void CMainFrame::UpdateCommandUI() {
    if (CLongOperation::Running()) return;
    for (auto& [id, action] : m_actions) {
        CCmdUI ui(id);
        const bool handled = OnCmdMsg(id, &ui);
        action->setEnabled(handled && ui.Enabled());
        // A negative value is taken as no check mark set, so the action keeps its state. An empty
        // text likewise keeps the label.
        if (ui.Check() >= 0) {
            action->setCheckable(true);
            action->setChecked(ui.Check() != 0);
        }
        if (!ui.Text().isEmpty()) action->setText(ui.Text());
    }
}

// Fills the fixed set of actions from the list. With two files the first two read "&1 path" and
// "&2 path" and the rest are hidden; with none, only the first shows, with the placeholder.
void CMainFrame::UpdateRecentFiles() {
    CVorelApp* app = CVorelApp::Instance();
    const QStringList files = app ? app->RecentFiles().Files() : QStringList();
    for (int i = 0; i <= Cmd::FileMruLast - Cmd::FileMruFirst; ++i) {
        QAction* a = Action(Cmd::FileMruFirst + i);
        if (!a) continue;
        if (i < files.size()) {
            a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(files[i]));
            a->setVisible(true);
        } else {
            a->setText(m_mruPlaceholder);
            a->setVisible(i == 0);
        }
    }
}

// Reads the setting from the profile and returns the number itself, while m_toolTips only records
// whether it is nonzero. A missing value counts as 1; "2x" gives 2 and stays on, while "yes" has
// no leading digits and gives 0.
int CMainFrame::ApplyToolTips() {
    QString text;
    CProfileSection(QStringLiteral("Dovrin Prefs")).ReadValue(QStringLiteral("ToolTips"), text);
    int setting = 1;
    if (!text.isEmpty()) {
        // The leading decimal number, as the platform reads it; none reads as 0.
        const QString t = text.trimmed();
        qsizetype n = 0;
        if (n < t.size() && (t[n] == QLatin1Char('-') || t[n] == QLatin1Char('+'))) ++n;
        while (n < t.size() && t[n].isDigit())
            ++n;
        setting = t.left(n).toInt();
    }
    m_toolTips = setting != 0;
    return setting;
}

// OK writes the setting first and then has ApplyToolTips read it back, so the flag follows what
// the profile holds. Any other result leaves the bars and the stored setting alone.
void CMainFrame::OnViewToolbars() {
    CToolbarsDialog dlg(this);
    dlg.m_standardShown = m_standard->isVisible() ? 1 : 0;
    dlg.m_modelShown = m_model->isVisible() ? 1 : 0;
    dlg.m_mineShown = m_mine->isVisible() ? 1 : 0;
    dlg.m_showToolTips = ApplyToolTips() ? 1 : 0;
    if (dlg.DoModal() != 1) return;
    QString value = QString::number(dlg.m_showToolTips);
    CProfileSection(QStringLiteral("Dovrin Prefs")).WriteValue(QStringLiteral("ToolTips"), value);
    ApplyToolTips();
    m_standard->setVisible(dlg.m_standardShown != 0);
    m_model->setVisible(dlg.m_modelShown != 0);
    m_mine->setVisible(dlg.m_mineShown != 0);
}

void CMainFrame::ShowHelpContents() {
    CVorelApp* app = CVorelApp::Instance();
    const QString path = app ? app->HelpFilePath() : QString();
    if (!path.isEmpty() && QFileInfo(path).isFile() &&
        Prompt::OpenDocument(QFileInfo(path).absoluteFilePath()))
        return;
    Prompt::MessageBox(VorelRes::String(Ids::HelpNotFound).replace(QLatin1String("%s"), path),
                       Prompt::OK, Prompt::Exclamation);
}

void CMainFrame::OnHelp() {
    // No context help file exists: the contents serve wizards, project windows and the frame alike.
    ShowHelpContents();
}

// Base64 turns Qt's binary state into text for the profile. isHidden tells only whether the status
// bar itself was hidden; isVisible would also be false while the frame is not shown.
void CMainFrame::SaveBarState() const {
    QString state = QString::fromLatin1(saveState().toBase64());
    CProfileSection bars(QStringLiteral("Settings\\Toolbar2"));
    bars.WriteValue(QStringLiteral("State"), state);
    // The status bar is one of the frame's bars, but the toolbar state does not hold it.
    QString shown = statusBar()->isHidden() ? QStringLiteral("0") : QStringLiteral("1");
    bars.WriteValue(QStringLiteral("StatusBar"), shown);
}

// Must follow OnCreate, because restoreState matches toolbars by object name. Missing values leave
// the bars as they are, and any status bar value but "0" shows it.
void CMainFrame::LoadBarState() {
    QString state;
    CProfileSection bars(QStringLiteral("Settings\\Toolbar2"));
    bars.ReadValue(QStringLiteral("State"), state);
    if (!state.isEmpty()) restoreState(QByteArray::fromBase64(state.toLatin1()));
    QString shown;
    bars.ReadValue(QStringLiteral("StatusBar"), shown);
    if (!shown.isEmpty()) statusBar()->setVisible(shown.trimmed() != QLatin1String("0"));
}

// The active document's path is taken before the documents close, because afterwards there is no
// active child to ask. Path and bar state are saved even if closing then stops at an open
// document; the window placement is written only when the close goes through.
void CMainFrame::closeEvent(QCloseEvent* event) {
    if (CLongOperation::Running()) {
        event->ignore();
        return;
    }
    CMDIChildFrame* child = ActiveChildFrame();
    CDocument* doc =
        child && child->GetActiveView() ? child->GetActiveView()->GetDocument() : nullptr;
    QString last = doc ? doc->GetPathName() : QString();
    CProfileSection(QStringLiteral("Settings")).WriteValue(QStringLiteral("LastFile"), last);
    SaveBarState();
    // Set while the documents close and cleared again if one stays open, so that the flag does not
    // outlast a refused close.
    gProjectClosing = 1;
    if (CVorelApp* app = CVorelApp::Instance()) {
        app->CloseAllDocuments();
        // A project that could not be saved stays open, and so does the program.
        if (app->DocTemplate() && !app->DocTemplate()->Documents().empty()) {
            gProjectClosing = 0;
            event->ignore();
            return;
        }
    }
    CWindowPlacementRecord placement;
    placement.Take(this);
    placement.Write(QStringLiteral("MainPlacement"));
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // Takes URLs of every kind here; OpenDroppedFiles later passes over those that are not local
    // files.
    if (event->mimeData()->hasUrls() && !CLongOperation::Running()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    if (CLongOperation::Running()) return;
    OpenDroppedFiles(event->mimeData()->urls());
    event->acceptProposedAction();
}

void CMainFrame::OpenDroppedFiles(const QList<QUrl>& urls) {
    if (CLongOperation::Running()) return;
    CVorelApp* app = CVorelApp::Instance();
    for (const QUrl& url : urls)
        if (url.isLocalFile() && app) app->OpenDocumentFile(url.toLocalFile());
}
