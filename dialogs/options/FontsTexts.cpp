/*
 * Holds the English texts of the Fonts, Labels and Languages pages in one constant table and hands
 * it to the program's resources on the first call of RegisterFontsTexts. Until that call the table
 * has no effect. Plain strings are keyed by id alone, dialog texts by template and control id.
 */
#include "dialogs/options/FontsIds.h"
#include "platform/VorelResources.h"

namespace {
using namespace FontsIds;
#define STR(id, text)                                                                              \
    { kResString, 0, int32_t(id), text }
// Id 0 ties the text to the template itself rather than to one of its controls.
#define DLG(owner, id, text)                                                                       \
    { kResDialogText, owner, id, text }
// New texts go before the closing kResEnd row. The letters after & differ within a template:
// "S&ize" takes i because "&Style" has S.
const VorelResource kFontsTexts[] = {
    STR(StyleNames, "Regular,Italic,Bold,Italic Bold,Unknown"),
    STR(WindowNames, "Project,Objects,Records,Models,Results,Pictures"),
    STR(NotInstalled, "Warning: language %s was not correctly installed."),
    STR(MustRestart, "You have just changed the language settings. You must restart the "
                     "application to work in the new language."),
    STR(FaceNotStorable, "\"%1\" holds a character that cannot be stored."),
    STR(ProfileNotWritten, "The language could not be written to the settings file."),
    DLG(Template, 0, "Fonts"),
    DLG(Template, PreviewGroup, "Preview"),
    DLG(Template, Preview, "AaBbCcXxYyZz"),
    DLG(Template, FontLabel, "&Font:"),
    DLG(Template, StyleLabel, "&Style:"),
    DLG(Template, SizeLabel, "S&ize:"),
    DLG(Template, WindowLabel, "&Window:"),
    DLG(Template, StrikeCheck, "S&trike"),
    DLG(Template, UnderlineCheck, "&Underline"),
    DLG(LabelsTemplate, 0, "Labels"),
    DLG(LabelsTemplate, ObjectsGroup, "Objects"),
    DLG(LabelsTemplate, ValuesGroup, "Values"),
    DLG(LabelsTemplate, ObjectsByCode, "Display codes"),
    DLG(LabelsTemplate, ObjectsByLabel, "Display labels"),
    DLG(LabelsTemplate, ValuesByCode, "Display codes"),
    DLG(LabelsTemplate, ValuesByLabel, "Display labels"),
    DLG(LabelsTemplate, LabelsDefault, "Default"),
    DLG(LanguagesTemplate, 0, "Languages"),
    DLG(LanguagesTemplate, LanguageLabel, "Language:"),
    {kResEnd, 0, 0, nullptr},
};
#undef STR
#undef DLG
} // namespace

void RegisterFontsTexts() {
    // A local static is initialised once, even with several threads calling, so later calls
    // register nothing.
    static const bool done = [] {
        VorelRes::RegisterBuiltin(kFontsTexts);
        return true;
    }();
    (void)done;
}
