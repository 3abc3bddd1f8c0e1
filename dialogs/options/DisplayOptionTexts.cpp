/*
 * Supplies the English texts of four pages, the three display pages and the one described by
 * NodeColorIds, as a single constant table. Captions are keyed by template and control id,
 * messages by their id alone. The table is handed to VorelRes on the first call of the register
 * function, which has to happen before these texts are looked up.
 */
#include "dialogs/options/DisplayOptionIds.h"
#include "dialogs/options/NodeColorIds.h"
#include "platform/VorelResources.h"

namespace {
using namespace DisplayIds;
namespace NC = NodeColorIds;
// Messages belong to no template, so their owner is 0.
#define STR(id, text)                                                                              \
    { kResString, 0, int32_t(id), text }
// Id 0 carries the page's name, and the small ids 1 to 4 carry static texts that have no named
// control.
#define DLG(owner, id, text)                                                                       \
    { kResDialogText, owner, id, text }
// An ampersand marks the access key, and no letter is used twice on a page: "O&ther Objects" takes
// the t because "&Object to analyze" already has the O. A new caption needs a letter still free on
// its page. The %1 in the thresholds message is the place of a number and must survive rewording.
// The kResEnd entry closes the table, which is passed without a length, so it has to stay last.
const VorelResource kDisplayTexts[] = {
    DLG(NodesTemplate, 0, "Nodes"),
    DLG(NodesTemplate, ProportionCheck, "&Proportion"),
    DLG(NodesTemplate, SumCheck, "&Sum"),
    DLG(NodesTemplate, NodesConceptCheck, "&Object to analyze"),
    DLG(NodesTemplate, NodesRecordsCheck, "&Number of records"),
    DLG(NodesTemplate, LeavesOnlyCheck, "&Leaves only"),
    DLG(NodesTemplate, FrequenciesCheck, "&Use frequencies"),
    DLG(NodesTemplate, ConditionCheck, "&Condition"),
    DLG(NodesTemplate, OtherObjectsCheck, "O&ther Objects"),
    DLG(NodesTemplate, IdentifierCheck, "Identifier"),
    DLG(NodesTemplate, NodesDefault, "&Default"),
    DLG(NodesTemplate, 1, "S&ymbolic Objects"),
    DLG(InfoTemplate, 0, "Information"),
    DLG(InfoTemplate, InfoConceptCheck, "&Object to analyze"),
    DLG(InfoTemplate, DepthCheck, "Nod&e depth"),
    DLG(InfoTemplate, InfoRecordsCheck, "&Number of records"),
    DLG(InfoTemplate, Khi2Check, "&Chi2"),
    DLG(InfoTemplate, PathCheck, "Node &path"),
    DLG(InfoTemplate, PowerCheck, "D&iscriminating power"),
    DLG(InfoTemplate, StatisticsCheck, "&Tree statistics"),
    DLG(InfoTemplate, InfoDefault, "&Default"),
    DLG(InfoTemplate, 1, " Information to Display Below"),
    DLG(InfoTemplate, 2, "current variable"),
    DLG(InfoTemplate, 3, "all variables"),
    DLG(BrowserTemplate, 0, "Browser"),
    DLG(BrowserTemplate, ChartsCheck, "Display C&harts"),
    DLG(BrowserTemplate, NextCheck, "Display &Distribution of Next Nodes"),
    DLG(BrowserTemplate, AlertersCheck, "Display A&lerters"),
    DLG(BrowserTemplate, BarRadio, "&Bar chart"),
    DLG(BrowserTemplate, StackedRadio, "S&tacked bar"),
    DLG(NC::Template, 0, "Alerters"),
    DLG(NC::Template, NC::ObjectCombo, "Disp&lay an Alert when a Node Contains:"),
    DLG(NC::Template, NC::ValueCombo, "With a &Value of:"),
    DLG(NC::Template, NC::Clear, "&Clear"),
    DLG(NC::Template, NC::Default, "&Default"),
    DLG(NC::Template, NC::ProportionsGroup, "In the Proportions"),
    DLG(NC::Template, 1, "From:"),
    DLG(NC::Template, 2, "to:"),
    DLG(NC::Template, 3, "Using Color:"),
    DLG(NC::Template, 4,
        "Nodes whose share of records with the value reaches a threshold are "
        "painted in that threshold's colour."),
    STR(NC::InvalidValue, "Invalid value."),
    STR(NC::TooManyThresholds,
        "The stored colouring has %1 thresholds, more than the six this page shows. It is kept as "
        "it is unless you change it here; a change keeps only the thresholds shown."),
    {kResEnd, 0, 0, nullptr},
};
#undef STR
#undef DLG
} // namespace

void RegisterDisplayOptionTexts() {
    // A function's static is initialized once, even when several threads arrive together, so later
    // calls skip the registration. The table itself has static storage and outlives the call.
    static const bool done = [] {
        VorelRes::RegisterBuiltin(kDisplayTexts);
        return true;
    }();
    (void)done;
}
