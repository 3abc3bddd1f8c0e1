#pragma once
// Services of the program's shell for tests: an owner window of the test's own, and a record
// of the commands routed and the help asked for.
#include <QWidget>
#include <set>
#include <vector>

#include "platform/CCmdTarget.h"
#include "platform/CShellServices.h"

struct TestShell : CShellServices {
    QWidget* owner = nullptr;
    std::vector<int> routed;
    std::vector<unsigned> help;
    std::set<int> disabled; // commands whose rule disables them
    std::set<int> unhandled;
    CShellServices* old;
    TestShell() { old = Shell::SetServices(this); }
    ~TestShell() override { Shell::SetServices(old); }
    QWidget* OwnerWindow() override { return owner; }
    bool RouteCommand(int id) override {
        routed.push_back(id);
        return !unhandled.count(id) && !disabled.count(id);
    }
    bool UpdateCommand(int id, CCmdUI* ui) override {
        if (unhandled.count(id)) return false;
        ui->Enable(!disabled.count(id));
        return true;
    }
    void ShowHelp(unsigned id) override { help.push_back(id); }
};
