/*
 * Lists the object dialogs' built-in English texts in one table and registers it on the first call
 * of RegisterObjectTexts.
 */
#include "dialogs/objects/ObjectIds.h"
#include "platform/VorelResources.h"

namespace {
#define STR(id, text)                                                                              \
    { kResString, 0, int32_t(id), text }
// An entry belongs to a template, the owner, and to a control or text id; id 0 carries the
// dialog's title.
#define DLG(owner, id, text)                                                                       \
    { kResDialogText, int32_t(owner), int32_t(id), text }
// Expands to several entries with no comma after the last, so the table can use it like a single
// entry.
#define COMMON(owner)                                                                              \
    DLG(owner, ObjectIds::IntroText,                                                               \
        "To change the object's identifiers, enter a new label, and click OK."),                   \
        DLG(owner, ObjectIds::IdentifiersGroup, "Identifiers"),                                    \
        DLG(owner, ObjectIds::Code, "Code:"), DLG(owner, ObjectIds::Label, "&Label:")
#define RANGE(owner)                                                                               \
    DLG(owner, ObjectIds::RangeGroup, "Range"), DLG(owner, ObjectIds::Minimum, "Minimum:"),        \
        DLG(owner, ObjectIds::Maximum, "Maximum:")

// The kResEnd entry closes the table, which is passed on without a length, so new entries go
// before it.
const VorelResource kObjectTexts[] = {
    DLG(ObjectIds::SymbolicTemplate, 0, "Symbolic Object"),
    COMMON(ObjectIds::SymbolicTemplate),
    DLG(ObjectIds::SymbolicTemplate, ObjectIds::ValuesGroup, "Values"),
    DLG(ObjectIds::IntegerTemplate, 0, "Integer Object"),
    COMMON(ObjectIds::IntegerTemplate),
    RANGE(ObjectIds::IntegerTemplate),
    DLG(ObjectIds::RealTemplate, 0, "Real Object"),
    COMMON(ObjectIds::RealTemplate),
    RANGE(ObjectIds::RealTemplate),
    DLG(ObjectIds::DateTimeTemplate, 0, "Date and Time Object"),
    COMMON(ObjectIds::DateTimeTemplate),
    RANGE(ObjectIds::DateTimeTemplate),
    STR(ObjectIds::InUse, "\"%1\" is already in use"),
    STR(ObjectIds::ValueColumns, "Code,Label"),
    STR(ObjectIds::NotStorable, "\"%1\" holds a character that cannot be stored."),
    {kResEnd, 0, 0, nullptr},
};
#undef RANGE
#undef COMMON
#undef DLG
#undef STR
} // namespace

void RegisterObjectTexts() {
    // The initializer of a local static runs once, on the first call, even with several threads.
    // Each dialog constructor can therefore call this function without registering the table
    // again.
    static const bool done = [] {
        VorelRes::RegisterBuiltin(kObjectTexts);
        return true;
    }();
    (void)done;
}
