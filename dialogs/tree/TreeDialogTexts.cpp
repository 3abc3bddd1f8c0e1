/*
 * Holds the English texts of the node dialogs in one constant table and hands it to VorelRes on
 * the first call of RegisterTreeDialogTexts. Code that looks up one of these string ids calls that
 * function first, as FileErrorText does; later calls cost next to nothing.
 */
#include "dialogs/tree/TreeDialogIds.h"
#include "platform/VorelResources.h"

namespace {
using namespace TreeDialogIds;
// A string belongs to no dialog, so its owner field is 0.
#define STR(id, text)                                                                              \
    { kResString, 0, int32_t(id), text }
// owner is a dialog template and id a control in it; id 0 marks a text of the dialog as a whole,
// such as "Node Label".
#define DLG(owner, id, text)                                                                       \
    { kResDialogText, int32_t(owner), int32_t(id), text }

// The table is passed without a count, so new rows must stand before the closing kResEnd row. The
// order of the pieces in ThresholdMessages must match the ThresholdMessage values: piece 1 is
// "Value out of range". As that string is split at commas, no piece may contain one.
const VorelResource kTreeDialogTexts[] = {
    DLG(ExpandWithTemplate, 0, "Expand Selection With"),
    DLG(ExpandWithTemplate, ThresholdsButton, "&Thresholds..."),
    DLG(ValueThresholdsTemplate, 0, "Set Thresholds for %s"),
    DLG(ValueThresholdsTemplate, ValueAdd, ">> &Add >>"),
    DLG(ValueThresholdsTemplate, ValueRemove, "&Remove"),
    DLG(ValueThresholdsTemplate, ValueClear, "&Clear"),
    DLG(ValueThresholdsTemplate, Explanation,
        "Specify thresholds for %s to build the next branch of the decision tree."),
    DLG(NumericThresholdsTemplate, 0, "Set Thresholds for %s"),
    DLG(NumericThresholdsTemplate, NewThreshold, "&New threshold:"),
    DLG(NumericThresholdsTemplate, NumericAdd, ">> &Add >>"),
    DLG(NumericThresholdsTemplate, NumericRemove, "&Remove"),
    DLG(NumericThresholdsTemplate, NumericClear, "&Clear"),
    DLG(NumericThresholdsTemplate, Explanation,
        "Specify thresholds between %s and %s for %s to build the next branch of the decision "
        "tree."),
    DLG(NodeLabelTemplate, 0, "Node Label"),
    DLG(NodeLabelTemplate, NodeLabelEdit, "&Enter node label:"),
    DLG(TreeNameTemplate, 0, "Tree Name"),
    DLG(TreeNameTemplate, TreeNameEdit, "&Enter tree name:"),
    DLG(SegmentTemplate, 0, "Segmented Records"),
    DLG(SegmentTemplate, 1, "&Save..."),
    DLG(SegmentTemplate, 2, "&Close"),
    STR(TextFilter, "Text (*.txt)|*.txt|All Files (*.*)|*.*||"),
    STR(NameExists, "This name already exists. Give a new name."),
    STR(ObjectColumns, "Objects,Discriminating Power"),
    STR(Exclude, "Exclude"),
    STR(ThresholdMessages, "Bad characters in expression,Value out of range,Value already exists "
                           "in list,Not an integer value,Not a date"),
    STR(NameNotStorable, "\"%1\" holds a character that cannot be stored."),
    STR(SaveSegmentCaption, "Save Segment As"),
    STR(FileAccessDenied, "Access to %1 was denied."),
    STR(FileBadPath, "%1 contains an invalid path."),
    STR(FileIsFolder, "%1 is a folder, not a file."),
    STR(FileDiskFull, "The disk is full while writing %1."),
    STR(FileGeneric, "An unexpected error occurred while writing %1."),
    {kResEnd, 0, 0, nullptr},
};
#undef DLG
#undef STR
} // namespace

void RegisterTreeDialogTexts() {
    // A local static is initialised exactly once, even when several threads arrive together, so
    // the table cannot be registered twice.
    static const bool done = [] {
        VorelRes::RegisterBuiltin(kTreeDialogTexts);
        return true;
    }();
    (void)done;
}
