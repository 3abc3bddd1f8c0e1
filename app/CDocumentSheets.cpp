// The document's option sheets: building options, display options, and the Options sheet with
// the window fonts, labels and language.
#include <vector>

#include "app/CVorelDoc.h"
#include "data/KVDataBase.h"
#include "data/KVIndPreferences.h"
#include "data/KVTreePreferences.h"
#include "dialogs/options/BuildingOptionsEdit.h"
#include "dialogs/options/CPageNodeColors.h"
#include "dialogs/options/CPreferencesAttributes.h"
#include "dialogs/options/CPreferencesBrowser.h"
#include "dialogs/options/CPreferencesCharts.h"
#include "dialogs/options/CPreferencesControl.h"
#include "dialogs/options/CPreferencesDraw.h"
#include "dialogs/options/CPreferencesFonts.h"
#include "dialogs/options/CPreferencesGeneral.h"
#include "dialogs/options/CPreferencesName.h"
#include "dialogs/options/CPreferencesNodeInfo.h"
#include "dialogs/options/CPreferencesSortedAttr.h"
#include "dialogs/options/FontsOptions.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndTree.h"
#include "platform/CPrompt.h"
#include "platform/CPropertySheet.h"
#include "platform/CShellServices.h"
#include "platform/CVorelUpdateHint.h"
#include "platform/CommandIds.h"
#include "platform/VorelResources.h"
#include "project/KVProject.h"

namespace {
namespace SheetIds {
inline constexpr unsigned OptionsCaption = 177;
inline constexpr unsigned ApplyToTrees = 10014;
inline constexpr unsigned DisplayCaption = 10015;
inline constexpr unsigned BuildCaption = 10021;
// One number serves as command and as string id, because CMainFrame::MakeAction looks up a
// command's prompt under the command's own number.
inline constexpr unsigned NewSetupPrompt = 32794;
inline constexpr int NewSetup = 32794;
inline constexpr int ReservedFirst = 40000;
inline constexpr int ReservedLast = 40100;
} // namespace SheetIds

#define STR(id, text)                                                                              \
    { kResString, 0, int32_t(id), text }
// The kResEnd entry closes the table, which is passed on without a length, so new texts go above
// it. In a command's text the part before the line break is the status bar prompt and the part
// after it the tool tip.
const VorelResource kSheetTexts[] = {
    STR(SheetIds::OptionsCaption, "Options"),
    STR(SheetIds::ApplyToTrees, "Do you wish to apply these options to existing trees?"),
    STR(SheetIds::DisplayCaption, "Display Tree Options"),
    STR(SheetIds::BuildCaption, "Build Tree Options"),
    STR(SheetIds::NewSetupPrompt, "Create a new setup\nNew Setup"),
    {kResEnd, 0, 0, nullptr},
};
#undef STR

void registerSheetTexts() {
    // The static's initialiser runs once, so the table is registered a single time however many
    // documents set up their commands.
    static const bool done = [] {
        VorelRes::RegisterBuiltin(kSheetTexts);
        return true;
    }();
    (void)done;
}
} // namespace

// Returned by reference so that a caller can install a function that runs the sheets in place of
// DoModal. The runner is shared by all documents and starts empty.
std::function<int(CPropertySheet&)>& CVorelDoc::SheetRunner() {
    static std::function<int(CPropertySheet&)> runner;
    return runner;
}

namespace {
int runSheet(CPropertySheet& sheet) {
    // A runner gets a sheet that Prepare has made ready, since DoModal is not called on this path;
    // its return value is then treated like DoModal's, with 1 as OK.
    if (auto& runner = CVorelDoc::SheetRunner()) {
        sheet.Prepare();
        return runner(sheet);
    }
    return sheet.DoModal();
}
} // namespace

void CVorelDoc::RegisterOptionCommands() {
    registerSheetTexts();
    OnCommand(Cmd::ViewOptions, [this] { OnViewOptions(); });
    OnCommand(Cmd::ModifyDisplayOptions, [this] { OnModifyDisplayOptions(); });
    OnCommand(Cmd::ModifyBuildingOptions, [this] { OnModifyBuildingOptions(); });
    OnCommand(
        SheetIds::NewSetup, [this] { OnNewSetup(); }, [](CCmdUI& ui) { ui.Enable(false); });
    // Commands 40000 to 40100 get a handler that does nothing. The update rule enables 40000 and
    // leaves the others in the state CCmdUI starts them in.
    OnCommandRange(
        SheetIds::ReservedFirst, SheetIds::ReservedLast, [](int) {},
        [](CCmdUI& ui) {
            if (ui.Id() == SheetIds::ReservedFirst) ui.Enable(true);
        });
}

void CVorelDoc::OnNewSetup() {
    // The command is never enabled: a setup made here would have no window to show it.
}

void CVorelDoc::OnModifyDisplayOptions() {
    if (m_project) ModifyDisplayOptions(m_project->GetDisplayDefaults(), nullptr);
}

void CVorelDoc::OnModifyBuildingOptions() {
    KVIndMotor* motor = m_project ? m_project->GetMotor() : nullptr;
    if (motor && motor->getPreferences())
        ModifyBuildingOptions(motor->getPreferences(), VorelRes::String(SheetIds::BuildCaption));
}

// Edits the given setup by lending it to the motor: the pages receive only the project and a
// shared edit object, not the setup itself. The motor's own preferences are put back once the
// sheet is gone. The result is 0 whether the sheet was accepted or cancelled, so a caller learns
// nothing from it.
int CVorelDoc::ModifyBuildingOptions(KVIndPreferences* setup, const QString& caption) {
    KVIndMotor* motor = m_project ? m_project->GetMotor() : nullptr;
    if (!motor || !setup) return 0;
    KVIndPreferences* current = motor->getPreferences();
    motor->setPreferences(setup);
    {
        CPropertySheet sheet(caption, Shell::OwnerWindow());
        sheet.SetApplyButton(false);
        std::shared_ptr<BuildingOptionsEdit> edit = MakeBuildingOptionsEdit(m_project.get());
        sheet.AddPage(new CPreferencesControl(m_project.get(), edit));
        sheet.AddPage(new CPreferencesAttributes(m_project.get(), edit));
        sheet.AddPage(new CPreferencesSortedAttr(m_project.get(), edit));
        runSheet(sheet);
    }
    motor->setPreferences(current);
    return 0;
}

int CVorelDoc::ModifyDisplayOptions(KVTreePreferences* options, KVIndTree* tree) {
    if (!options || !m_project) return 0;
    // Kept for the Cancel answer below, which comes after OK has let the pages write to the
    // options.
    const KVTreePreferences before(*options);
    // The pages edit a working copy: what they keep reaches the options only on OK or Apply.
    KVTreePreferences working(*options);
    // The pages are given the addresses of this context and of the working copy, so both are
    // declared outside the block that holds the sheet.
    DisplayApplyContext context{this, tree, options};
    int result = 2;
    {
        CPropertySheet sheet(VorelRes::String(SheetIds::DisplayCaption), Shell::OwnerWindow());
        KVProject* project = m_project.get();
        KVDataBase* data = project->GetDataBase();
        const DisplayApplyCallback apply = &CVorelDoc::ApplyDisplayOptions;
        sheet.AddPage(new CPreferencesDraw(data, &working, apply, &context, tree));
        sheet.AddPage(new CPreferencesNodeInfo(&working, apply, &context, tree));
        sheet.AddPage(new CPreferencesCharts(project, &working, apply, &context, tree));
        sheet.AddPage(
            new CPageNodeColors(project, &working, apply, &context, tree, this, tree ? 0 : 1));
        sheet.AddPage(new CPreferencesBrowser(data, &working, apply, &context, tree));
        result = runSheet(sheet);
    }
    // Only a sheet for the defaults, closed with OK, leads to this question, and only if the
    // project has trees. With three trees, Yes copies the options three times and tells the views
    // after each copy; No keeps the new defaults and leaves the trees alone; any other answer puts
    // the old defaults back.
    if (!tree && result == 1 && m_project->GetTreeCount() > 0) {
        switch (
            Prompt::MessageBoxId(SheetIds::ApplyToTrees, Prompt::YesNoCancel, Prompt::Question)) {
        case Prompt::IdYes:
            for (int32_t i = 0; i < m_project->GetTreeCount(); ++i) {
                KVTreePreferences* own = m_project->GetTree(i)->getTreePreferences();
                *own = *options;
                CVorelUpdateHint hint(own);
                UpdateTreeViews(UpdateCode::DisplayOptionsChanged, &hint);
            }
            break;
        case Prompt::IdNo:
            break;
        default:
            *options = before;
            break;
        }
    }
    return 0;
}

// Callback through which the display pages hand over their working copy. It writes the copy to the
// target options and, when the sheet was opened for a tree, tells the views at once; for the
// defaults no view is told here, because the trees have not taken the options yet.
int CVorelDoc::ApplyDisplayOptions(void* context, GPreferences* options) {
    auto* c = static_cast<DisplayApplyContext*>(context);
    if (!c || !options) return 1;
    if (c->target && c->target != options)
        *c->target = *static_cast<const KVTreePreferences*>(options);
    if (c->tree && c->document) {
        CVorelUpdateHint hint(c->target ? c->target : static_cast<KVTreePreferences*>(options));
        c->document->UpdateTreeViews(UpdateCode::DisplayOptionsChanged, &hint);
    }
    return 1;
}

// Serves as the font page's callback and as a closing step of OnViewOptions. Records beyond
// kFontCount are ignored, and a shorter list leaves the remaining fonts as they were.
int CVorelDoc::ApplyFonts(void* document, WindowFontRecord* records, int count) {
    auto* doc = static_cast<CVorelDoc*>(document);
    if (!doc || !doc->m_project || !records) return 1;
    for (int i = 0; i < count && i < KVProject::kFontCount; ++i)
        doc->m_project->SetWindowFont(i, records[i].font);
    doc->FontsChanged();
    return 1;
}

void CVorelDoc::OnViewOptions() {
    if (!m_project) return;
    KVLogFont fonts[KVProject::kFontCount];
    // A damaged record opens as the font the window shows instead.
    for (int i = 0; i < KVProject::kFontCount; ++i)
        fonts[i] = m_project->GetShownFont(i);
    // The fonts page is given a raw pointer into this vector, so the vector must not change size
    // while the sheet exists.
    std::vector<WindowFontRecord> records = FontsOptions::RecordsOf(fonts, KVProject::kFontCount);
    CPropertySheet sheet(VorelRes::String(SheetIds::OptionsCaption), Shell::OwnerWindow());
    sheet.AddPage(
        new CPreferencesFonts(records.data(), int(records.size()), &CVorelDoc::ApplyFonts, this));
    auto* labels =
        new CPreferencesName(m_project->GetDataBase(), &CVorelDoc::ApplyDisplayOptions, this);
    sheet.AddPage(labels);
    sheet.AddPage(new CPreferencesGeneral);
    if (runSheet(sheet) != 1) return;
    ApplyFonts(this, records.data(), int(records.size()));
    // Only a change of names needs the views told and the data file's names written again.
    if (labels->NamesChanged()) OnNamesChanged(nullptr);
}
