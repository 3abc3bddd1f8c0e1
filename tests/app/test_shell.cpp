/*
 * Checks that dialogs and popup menus reach the application through the installed shell services.
 * TestShell stands in for the main window: it supplies the owner to disable, says which commands
 * are disabled or unhandled, and records routed commands and help requests for the tests to read
 * back.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include "app/CToolbarsDialog.h"
#include "platform/CProgressDlg.h"
#include "platform/DialogHelpers.h"
#include "platform/VorelResources.h"
#include "tests/support/TestShell.h"

TEST(ShellServices, ProgressDialogDisablesTheInstalledOwner) {
    TestShell shell;
    QWidget main;
    shell.owner = &main;
    {
        CProgressDlg dlg(0);
        ASSERT_EQ(dlg.Create(nullptr, 214), 1);
        EXPECT_FALSE(main.isEnabled());
        // Destroying the dialog must enable the owner again, or the main window would stay dead to
        // input.
        dlg.DestroyWindow();
        EXPECT_TRUE(main.isEnabled());
    }
    // Without services there is no owner to disable, and the dialog still works.
    Shell::SetServices(nullptr);
    CProgressDlg alone(0);
    EXPECT_EQ(alone.Create(nullptr, 214), 1);
    EXPECT_TRUE(main.isEnabled());
    Shell::SetServices(&shell);
}

TEST(ShellServices, PopupCommandsGoThroughTheRouting) {
    static const VorelResource menu[] = {
        {kResMenuItem, 132, 32777, "E&xpand Selection"},
        {kResMenuItem, 132, 32776, "Collapse Selec&tion"},
        {kResMenuItem, 132, 32836, "R&ename Node..."},
        {kResEnd, 0, 0, nullptr},
    };
    VorelRes::RegisterBuiltin(menu);
    TestShell shell;
    shell.disabled = {32776};
    shell.unhandled = {32836};
    QMenu popup;
    LoadPopupMenu(popup, 132);
    // The popup is not really shown, so the signal that updates its items is sent by hand.
    emit popup.aboutToShow();
    const auto actions = popup.actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[1]->isEnabled());
    // A command that nothing handles is disabled just like one that its handler disables.
    EXPECT_FALSE(actions[2]->isEnabled());
    actions[0]->trigger();
    EXPECT_EQ(shell.routed, std::vector<int>{32777});
}

TEST(ShellServices, ToolbarsDialogAsksForHelpThroughTheServices) {
    TestShell shell;
    CToolbarsDialog dlg;
    QPushButton* help = nullptr;
    for (auto* b : dlg.findChildren<QPushButton*>())
        if (b->text() == "&Help") help = b;
    ASSERT_NE(help, nullptr);
    help->click();
    ASSERT_EQ(shell.help.size(), 1u);
    // Help has its own path and must not also arrive as a routed command.
    EXPECT_TRUE(shell.routed.empty());
}
