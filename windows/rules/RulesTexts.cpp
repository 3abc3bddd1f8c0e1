#include "app/platform/VorelResources.h"
#include "windows/rules/RulesIds.h"

namespace {
#define STR(id, text)                                                                              \
    { kResString, 0, int32_t(id), text }
#define DLG(ctl, text)                                                                             \
    { kResDialogText, RulesIds::Template, ctl, text }
const VorelResource kRulesTexts[] = {
    DLG(0, "Discover Rules"), DLG(1, "OK"), DLG(2, "Cancel"), STR(RulesIds::ReportHeader, "Report"),
    {kResEnd, 0, 0, nullptr},
};
#undef DLG
#undef STR
} // namespace

void RegisterRulesTexts() {
    static const bool done = [] {
        VorelRes::RegisterBuiltin(kRulesTexts);
        return true;
    }();
    (void)done;
}
