#pragma once
// What dialogs and windows need of the program: the owner window, command routing and help.
// The program installs its services at start-up as it installs the prompt's owner. Without
// them dialogs still work (no owner, commands go nowhere), so a test builds any dialog alone
// or installs services of its own.
class CCmdUI;
class QWidget;

class CShellServices {
public:
    virtual ~CShellServices() = default;
    // The main window: the owner of message boxes and of the dialogs of long operations.
    virtual QWidget* OwnerWindow() = 0;
    // Runs a command through the routing; false when nobody handled it or it is disabled.
    virtual bool RouteCommand(int id) = 0;
    // Lets the command's enable rule update the ui; false when nobody handles the command.
    virtual bool UpdateCommand(int id, CCmdUI* ui) = 0;
    // Help on a topic (0: the contents).
    virtual void ShowHelp(unsigned helpId) = 0;
};

namespace Shell {
// Installs the services (not owned; null removes them) and answers the previous ones.
CShellServices* SetServices(CShellServices* services);
CShellServices* Services();
QWidget* OwnerWindow();
bool RouteCommand(int id);
// Handled and enabled; with no services installed nothing disables a command.
bool CommandEnabled(int id);
void ShowHelp(unsigned helpId = 0);
} // namespace Shell
