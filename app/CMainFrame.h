#pragma once
#include <QMainWindow>
#include <initializer_list>
#include <map>
#include <vector>

#include "app/CWorkArea.h"
#include "platform/CCmdTarget.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;
class QUrl;
class CMDIChildFrame;

// The main window: a work area of project windows, three toolbars, the status bar, and the
// routing of commands from menus, toolbars and keys to the active view, its document, its
// frame, this frame and the application, in that order.
class CMainFrame : public QMainWindow, public CCmdTarget {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // Builds menus, toolbars and status bar; false when any of them cannot be made.
    bool OnCreate();

    CWorkArea* WorkArea() const { return m_area; }
    QToolBar* StandardBar() const { return m_standard; }
    QToolBar* ModelBar() const { return m_model; }
    QToolBar* MineBar() const { return m_mine; }
    QAction* Action(int id) const;
    QMenu* Popup(int menuId, int index) const;
    void RemoveMenuItem(int menuId, int command);

    CMDIChildFrame* ActiveChildFrame() const;
    bool OnCmdMsg(int id, CCmdUI* ui) override;
    // Runs a command as a menu, toolbar or key does; false when refused or not handled.
    bool RouteCommand(int id);
    // Enables, disables and checks every command by its rules (the idle step).
    void UpdateCommandUI();
    void UpdateRecentFiles();
    // The caption: the program's name and the active project window's.
    void UpdateTitle();

    int ApplyToolTips();
    bool ToolTipsOn() const { return m_toolTips; }
    void OnViewToolbars();
    void OnHelp();
    void ShowHelpContents();
    // Files dropped on the window open as by File > Open.
    void OpenDroppedFiles(const QList<QUrl>& urls);
    void SaveBarState() const;
    void LoadBarState();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QToolBar* MakeToolbar(int resourceId, int windowId, unsigned titleId, const char* objectName,
                          std::initializer_list<int> buttons);
    QAction* MakeAction(int id);
    void BuildMenus(int menuId);
    void ShowMenus(int menuId);
    void FillWindowMenu(QMenu* menu);

    CWorkArea* m_area = nullptr;
    QToolBar* m_model = nullptr;
    QToolBar* m_standard = nullptr;
    QToolBar* m_mine = nullptr;
    std::vector<QLabel*> m_indicators;
    std::map<int, QAction*> m_actions;
    std::map<int, std::vector<QMenu*>> m_menus;
    int m_shownMenu = 0;
    bool m_toolTips = true;
    QString m_mruPlaceholder;
    QObject* m_toolTipFilter = nullptr;
};
