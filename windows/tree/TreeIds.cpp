/*
 * Keeps the tree window's strings and context menu in one static table and hands it to the
 * resource layer. CompanionTitle registers the table before it looks a title up, so it can be
 * called without any set-up.
 */
#include "windows/tree/TreeIds.h"

#include "platform/CommandIds.h"
#include "platform/DataText.h"
#include "platform/VorelResources.h"

namespace TreeIds {

namespace {
#define STR(id, text)                                                                              \
    { kResString, 0, int32_t(id), text }
#define POPUP(menu, text)                                                                          \
    { kResMenuPopup, menu, 0, text }
#define ITEM(menu, cmd, text)                                                                      \
    { kResMenuItem, menu, cmd, text }
// A separator is a menu item with command 0 and no text, so 0 cannot serve as a real command in
// these rows.
#define SEP(menu)                                                                                  \
    { kResMenuItem, menu, 0, nullptr }
// The kResEnd row closes the table, so new rows go above it. The letters after & are all different
// in this menu; a new item needs a free one.
const VorelResource kTreeTexts[] = {
    STR(RecordId, "RECORD_ID"),
    STR(CannotExpandWith, "Cannot expand selection with %s."),
    STR(ConditionChanged, "Warning: the condition has changed for your selected node."),
    STR(BrowserTitle, " - Browser"),
    STR(CaptionTitle, " - Caption"),
    STR(Expanding, "Expansion in progress..."),
    STR(Collapsing, "Collapsing tree..."),
    STR(CopyingRecords, "Copying records..."),
    POPUP(ContextMenuId, "Tree"),
    ITEM(ContextMenuId, Cmd::ExpandSelection, "E&xpand Selection"),
    ITEM(ContextMenuId, Cmd::ExpandSelectionOneLevel, "Expand Selection One &Level"),
    ITEM(ContextMenuId, Cmd::ExpandSelectionWith, "Expand Selection &With..."),
    ITEM(ContextMenuId, Cmd::ExpandSelectionWithNext, "Expand &Selection With Next"),
    ITEM(ContextMenuId, Cmd::CollapseSelection, "Collapse Selec&tion\tDel"),
    ITEM(ContextMenuId, Cmd::CollapseTreeOneLevel, "Coll&apse Tree One Level"),
    SEP(ContextMenuId),
    ITEM(ContextMenuId, Cmd::Fold, "&Fold\t-"),
    ITEM(ContextMenuId, Cmd::Unfold, "Unf&old\t+"),
    ITEM(ContextMenuId, Cmd::Group, "&Group"),
    ITEM(ContextMenuId, Cmd::Ungroup, "U&ngroup"),
    SEP(ContextMenuId),
    ITEM(ContextMenuId, Cmd::RenameNode, "R&ename Node..."),
    ITEM(ContextMenuId, Cmd::RenameTree, "&Rename Tree..."),
    SEP(ContextMenuId),
    ITEM(ContextMenuId, Cmd::ModifyDisplayOptions, "Modify &Display Options..."),
    ITEM(ContextMenuId, Cmd::ModifyBuildingOptions, "Modif&y Building Options..."),
    {kResEnd, 0, 0, nullptr},
};
#undef STR
#undef POPUP
#undef ITEM
#undef SEP
} // namespace

// The static's initialiser runs once, even with several threads, so repeated calls do not register
// the table again.
void RegisterTexts() {
    static const bool done = [] {
        VorelRes::RegisterBuiltin(kTreeTexts);
        return true;
    }();
    (void)done;
}

// With the tree name "Sales" and the string " - Caption" the title is "Sales - Caption"; a null
// name leaves the suffix alone.
QString CompanionTitle(unsigned titleId, const char* treeName) {
    RegisterTexts();
    QString suffix = VorelRes::String(titleId);
    if (const int end = suffix.indexOf(QLatin1Char('\n')); end >= 0) suffix.truncate(end);
    return DataToQString(treeName ? treeName : "") + suffix;
}

} // namespace TreeIds
