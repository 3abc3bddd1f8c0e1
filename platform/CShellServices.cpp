/*
 * Keeps one pointer to the installed services and forwards the window, command and help calls of
 * Shell to it, with a fallback for when it is null.
 */
#include "platform/CShellServices.h"

#include "platform/CCmdTarget.h"

namespace {
CShellServices*& installed() {
    static CShellServices* services = nullptr;
    return services;
}
} // namespace

namespace Shell {

CShellServices* SetServices(CShellServices* services) {
    CShellServices* old = installed();
    installed() = services;
    return old;
}

CShellServices* Services() {
    return installed();
}

QWidget* OwnerWindow() {
    return installed() ? installed()->OwnerWindow() : nullptr;
}

bool RouteCommand(int id) {
    return installed() ? installed()->RouteCommand(id) : false;
}

bool CommandEnabled(int id) {
    if (!installed()) return true;
    CCmdUI ui(id);
    // An unhandled command counts as disabled; ui is read only after UpdateCommand answers true.
    return installed()->UpdateCommand(id, &ui) && ui.Enabled();
}

void ShowHelp(unsigned helpId) {
    if (installed()) installed()->ShowHelp(helpId);
}

} // namespace Shell
