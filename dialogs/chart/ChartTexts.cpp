/*
 * Holds the built-in texts of the chart wizard and hands them to VorelRes, where the pages look
 * them up by template and control number. RegisterChartWizardTexts has to run before the first
 * lookup, so the wizard and both pages call it while they are constructed.
 */
#include "dialogs/chart/ChartIds.h"
#include "platform/VorelResources.h"

namespace {
using namespace ChartIds;
#define STR(id, text)                                                                              \
    { kResString, 0, int32_t(id), text }
// The owner is the page's template. Id 0 under an owner is the page's window title, which the
// pages fetch with text(0).
#define DLG(owner, id, text)                                                                       \
    { kResDialogText, int32_t(owner), int32_t(id), text }
// The table is passed on without a count, so the kResEnd row has to stay last.
const VorelResource kChartWizardTexts[] = {
    STR(WizardCaption, "Chart Wizard"),
    DLG(TypePage, 0, "Visualize Wizard"),
    DLG(TypePage, TypeTitle, "*Specify a Chart"),
    DLG(TypePage, TypeIntro, "=This wizard helps you to visualize your data."),
    DLG(TypePage, TypeChoose, "+Select the type of chart:"),
    DLG(TypePage, ThreeDCheck, "&3D chart"),
    DLG(TypePage, TypeNext, "=Click &Next to specify chart parameters"),
    DLG(AttPage, 0, "Visualize Wizard"),
    DLG(AttPage, AttTitle, "*Specify Chart Parameters"),
    DLG(AttPage, AttChoose, "+Specify the X and Y axes:"),
    DLG(AttPage, XCaption, "=&X Axis:"),
    DLG(AttPage, YCaption, "=&Y Axis:"),
    DLG(AttPage, ZCaption, "=&Differentiate with respect to:"),
    DLG(AttPage, SmoothingGroup, "Curves smoothing"),
    DLG(AttPage, SmoothingLow, "&Low"),
    DLG(AttPage, SmoothingMedium, "&Medium"),
    DLG(AttPage, SmoothingHigh, "&High"),
    {kResEnd, 0, 0, nullptr},
};
#undef DLG
#undef STR
} // namespace

void RegisterChartWizardTexts() {
    // A static local is initialized once, even with several threads calling, so repeated calls
    // register nothing twice.
    static const bool done = [] {
        VorelRes::RegisterBuiltin(kChartWizardTexts);
        return true;
    }();
    (void)done;
}
