/*
 * Registers the tree texts and then the browser captions, once per run: the initializer of the
 * static runs on the first call and is skipped afterwards.
 */
#include "windows/browser/BrowserIds.h"

#include "platform/VorelResources.h"
#include "windows/tree/TreeIds.h"

namespace BrowserIds {

namespace {
// The pieces stand in the order of enum Caption, from 0 to 5.
const VorelResource kBrowserTexts[] = {
    {kResString, 0, int32_t(Captions),
     "Alerters,Object: ,Value: ,Unknown Values,Node Chart Colors,(No caption)"},
    {kResEnd, 0, 0, nullptr},
};
} // namespace

void RegisterTexts() {
    static const bool done = [] {
        TreeIds::RegisterTexts();
        VorelRes::RegisterBuiltin(kBrowserTexts);
        return true;
    }();
    (void)done;
}

} // namespace BrowserIds
