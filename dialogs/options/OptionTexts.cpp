/*
 * Holds the English texts of the Control, Objects and Priority pages in one constant table and
 * registers it on the first call of RegisterOptionTexts. Strings that fill several columns or
 * choices are a single text with commas between the entries, so an entry cannot hold a comma
 * itself.
 */
#include "dialogs/options/OptionIds.h"
#include "platform/VorelResources.h"

namespace {
using namespace OptionIds;
#define STR(id, text)                                                                              \
    { kResString, 0, int32_t(id), text }
// Id 0 carries the page's own name; 1 and 2 are captions that have no constant in OptionIds.
#define DLG(owner, id, text)                                                                       \
    { kResDialogText, owner, id, text }
// New texts go before the closing kResEnd row. The letters after & differ within a template:
// "D&own" takes o because "&Default" has D.
const VorelResource kOptionTexts[] = {
    STR(YesNo, "Yes,No"),
    STR(Exclude, "Exclude"),
    STR(ObjectColumns, "Objects,Mine,Reassign unknowns"),
    STR(MineText, "&Mine:"),
    STR(WeightChoices, "Exclude,1,2,3,4,5"),
    DLG(ControlTemplate, 0, "Control"),
    DLG(ControlTemplate, DepthLimitCheck, "&Maximum depth"),
    DLG(ControlTemplate, RecordsLimitCheck, "M&in number of records"),
    DLG(ControlTemplate, GroupSymbolicCheck, "G&roup symbolic values"),
    DLG(ControlTemplate, ControlDefault, "&Default"),
    DLG(ControlTemplate, 1, "Nodes development"),
    DLG(ObjectsTemplate, 0, "Objects"),
    DLG(ObjectsTemplate, ObjectsDefault, "&Default"),
    DLG(ObjectsTemplate, 1, "Object to analyze:"),
    DLG(ObjectsTemplate, 2, "Reassign unknowns:"),
    DLG(PriorityTemplate, 0, "Priority"),
    DLG(PriorityTemplate, AddButton, ">> &Add >>"),
    DLG(PriorityTemplate, RemoveButton, "<< &Remove <<"),
    DLG(PriorityTemplate, PriorityDefault, "&Default"),
    DLG(PriorityTemplate, TopButton, "&Top"),
    DLG(PriorityTemplate, UpButton, "&Up"),
    DLG(PriorityTemplate, DownButton, "D&own"),
    DLG(PriorityTemplate, BottomButton, "&Bottom"),
    DLG(PriorityTemplate, 1, "Objects:"),
    DLG(PriorityTemplate, 2, "Priority:"),
    {kResEnd, 0, 0, nullptr},
};
#undef STR
#undef DLG
} // namespace

void RegisterOptionTexts() {
    // The static's initialiser runs once, so repeated calls do not register the table again.
    static const bool done = [] {
        VorelRes::RegisterBuiltin(kOptionTexts);
        return true;
    }();
    (void)done;
}
