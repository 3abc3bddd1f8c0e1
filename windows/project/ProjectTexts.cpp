/*
 * Holds the built-in English wording for the project windows and printout and hands it once to the
 * shared resource store. An entry ties an id from ProjectIds to its text, which window code later
 * fetches by that id through VorelRes. Code that shows one of these texts has to call
 * RegisterProjectTexts first, as the records frame does before it sets its title.
 */
#include "windows/project/ProjectTexts.h"

#include "platform/VorelResources.h"

namespace {
#define STR(id, text)                                                                              \
    { kResString, 0, int32_t(id), text }
// Several texts are lists in one string: commas part the entries, '|' opens an entry's choices and
// ';' parts those. PrintOptionLabels and PrintOptionKeys both have 18 entries in matching order,
// the seventh pair being "Maximum depth:" and maxDepth, so a change to one needs the same change
// in the other. The kResEnd entry closes the table and stays last.
const VorelResource kProjectTexts[] = {
    STR(ProjectIds::ObjectsTitle, " - Objects"),
    STR(ProjectIds::RecordsTitle, " - Records"),
    STR(ProjectIds::NameExists, "This name already exists. Give a new name."),
    STR(ProjectIds::NameBlank, "A name cannot be empty. Give a new name."),
    STR(ProjectIds::NameNotLatin,
        "The name holds a character that cannot be stored. Give a new name."),
    STR(ProjectIds::ConfirmDelete, "Delete %1?"),
    STR(ProjectIds::PrintOptionLabels,
        "Unknown values distribution:|equal on each subnode;equal to that of the "
        "population;proportional to the node's values,First object(s) in tree:,Object to "
        "analyze:,Objects:,Include:,Unknown As Value:|unknown as value;,Maximum "
        "depth:,Minimum number of records per leaf:,Pruning constant:,Chi2 test "
        "threshold:,Unknown values distribution:|none;proportional,Algorithm for symbolic "
        "object to analyze:|Gini;Mantaras;MDLPC,Leaves without records:|no;yes,Group "
        "nodes:|no;yes,Group symbolic values:|no;yes,Minimum number of records:,Minimum % of "
        "records:,none"),
    STR(ProjectIds::PrintOptionKeys,
        "unknownTreatment,sortedAttributes,concept,attributes,attributesWeight,"
        "attrUnknownIsValue,maxDepth,minExampleNumber,prePruneConstant,khi2Threshold,"
        "unknownDistribution,symbolicPowerMethod,withoutExampleLeaf,regroupNodes,"
        "subsetsForNotOrderedAttributes,minExampleNumberAtt,minExamplePercentAtt,none"),
    STR(ProjectIds::PrintSetupHeadings,
        "Priority,Objects Parameters,Control,Discriminating Power Calculation,Tree "
        "Build,Nodes development,Objects Selection"),
    STR(ProjectIds::PrintTitles,
        "Project Description:,Objects Definition:,Sets of records,Model(s),Picture(s),"
        "Result(s),Records,Selected Set,Building option(s),Building Options: "),
    STR(ProjectIds::ObjectColumns, "Code,Label,Type,Range"),
    STR(ProjectIds::ProjectFolders, "Objects,Records,Setups,Models,Pictures,Results"),
    STR(ProjectIds::TypeNames,
        "Symbolic,Ordered Symbolic,Integer,Real,Date,Time,Date and Time,Frequency,???"),
    STR(ProjectIds::YesNo, "Yes,No"),
    STR(ProjectIds::PrintSelect, "Select the information you want to print."),
    STR(ProjectIds::PreviewSelect, "Select the information you want to print preview."),
    {kResEnd, 0, 0, nullptr},
};
#undef STR
} // namespace

void RegisterProjectTexts() {
    // The initializer of a local static runs on the first call only, so later calls from other
    // windows add nothing.
    static const bool done = [] {
        VorelRes::RegisterBuiltin(kProjectTexts);
        return true;
    }();
    (void)done;
}
