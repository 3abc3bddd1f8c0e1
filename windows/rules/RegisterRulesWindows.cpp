/*
 * Connects the rules dialog and the report window to the rest of the program through replaceable
 * hooks. RulesPart answers the tree window's command by asking the document for a report and
 * opening it, the result factory builds the frame for a report, and the dialog hook collects the
 * criteria. RegisterRulesWindows sets these connections and UnregisterRulesWindows clears them.
 */
#include "windows/rules/RegisterRulesWindows.h"

#include <QMdiArea>
#include <QWidget>

#include "platform/CDocTemplate.h"
#include "platform/CProjectDocument.h"
#include "platform/CProjectWindow.h"
#include "platform/CShellServices.h"
#include "platform/CommandIds.h"
#include "windows/rules/CReportView.h"
#include "windows/rules/CRulesDialog.h"
#include "windows/tree/CGrapherView.h"
#include "windows/tree/CTreeDialogs.h"

namespace {
// The tree window's Discover Rules: the window's own tree.
class RulesPart : public CTreeDialogs {
public:
    bool Offers(int commandId) const override { return commandId == Cmd::DiscoverRules; }
    void Run(int commandId, CGrapherView& view) override {
        if (commandId != Cmd::DiscoverRules) return;
        auto* doc = qobject_cast<CProjectDocument*>(view.GetDocument());
        if (!doc || !view.GetTree()) return;
        // A null report, as when no rules were produced, opens no window.
        if (KVReport* report = doc->DiscoverRules(view.GetTree())) doc->OpenReportWindow(report);
    }
};
// One static instance, so Install and Uninstall receive the same address and the object stays
// alive while it is registered.
RulesPart& part() {
    static RulesPart p;
    return p;
}
} // namespace

void RegisterRulesWindows() {
    CWindowFactories::Registered().result = [](CProjectDocument& doc,
                                               KVReport* report) -> CProjectWindow* {
        CDocTemplate* t = doc.GetDocTemplate();
        CReportFrame* frame = CReportFrame::Open(doc, report, t ? t->WorkArea() : nullptr);
        // The caller gets the view inside the frame, or null when no frame was opened.
        return frame ? frame->ReportView() : nullptr;
    };
    CProjectDocument::RulesDialogHook() = [](CProjectDocument& doc,
                                             CProjectDocument::RulesCriteria* chosen) {
        CRulesDialog dialog(Shell::OwnerWindow());
        dialog.SetProject(doc.GetProject());
        // Any result but 1 returns false and leaves *chosen unwritten.
        if (dialog.DoModal() != 1) return false;
        chosen->object = dialog.m_objectId;
        chosen->value = dialog.m_valueCode;
        chosen->sortChoice = dialog.m_sort;
        chosen->reserved = dialog.m_reserved;
        chosen->threshold = dialog.m_threshold;
        chosen->breakLine = CRulesDialog::KeptBreakLine();
        return true;
    };
    CTreeDialogs::Install(&part());
}

void UnregisterRulesWindows() {
    CWindowFactories::Registered().result = {};
    CProjectDocument::RulesDialogHook() = {};
    CTreeDialogs::Uninstall(&part());
}
