/*
 * Keeps the wording of the rules dialog and of its report window in one static table and hands
 * that table to the resource registry. A row carries a kind, a dialog number or 0, a control or
 * string number and the text, and the kResEnd row closes the table. Nothing is registered until
 * RegisterRulesTexts is first called.
 */
#include "platform/VorelResources.h"
#include "windows/rules/RulesIds.h"

namespace {
// A plain string belongs to no dialog, so its dialog field is 0.
#define STR(id, text)                                                                              \
    { kResString, 0, int32_t(id), text }
#define DLG(ctl, text)                                                                             \
    { kResDialogText, RulesIds::Template, ctl, text }
const VorelResource kRulesTexts[] = {
    DLG(0, "Discover Rules"),
    DLG(1, "OK"),
    DLG(2, "Cancel"),
    DLG(RulesIds::Explanation,
        "Select the object you want to analyze (the output object). Orevane generates a list of "
        "rules, which help you understand how the output object is related to the other "
        "objects."),
    DLG(RulesIds::ObjectCaption, "&Output Object:"),
    DLG(RulesIds::ValueCaption, "&Value:"),
    DLG(RulesIds::SortGroup, "Sort"),
    DLG(RulesIds::Ascending, "&Ascending Order"),
    DLG(RulesIds::Descending, "&Descending Order"),
    DLG(RulesIds::ThresholdCaption, "&Threshold:"),
    DLG(RulesIds::PercentSign, "%"),
    DLG(RulesIds::BreakLine, "&Break a line after each test"),
    STR(RulesIds::ReportHeader, "Report"),
    STR(RulesIds::EditTooLong,
        "The edited report is longer than a project can keep (1,048,576 characters). The "
        "project keeps the report as it was; shorten it in its window to keep the edits."),
    {kResEnd, 0, 0, nullptr},
};
#undef DLG
#undef STR
} // namespace

void RegisterRulesTexts() {
    // The initialiser of a local static runs once, even with several threads calling, so repeated
    // calls cannot register the table twice.
    static const bool done = [] {
        VorelRes::RegisterBuiltin(kRulesTexts);
        return true;
    }();
    (void)done;
}
