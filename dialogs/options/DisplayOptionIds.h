/*
 * Numbers that identify three page templates and the controls on them. A control id means
 * something only together with its template: 1021 is the identifier box on one page, the power box
 * on another and the charts box on the third. The text table therefore pairs each caption with
 * both numbers.
 */
#pragma once
// Templates and controls of the display-option pages "Nodes", "Information" and "Browser".
namespace DisplayIds {
inline constexpr int NodesTemplate = 139;
inline constexpr int InfoTemplate = 142;
inline constexpr int BrowserTemplate = 209;

// "Nodes"
inline constexpr int OtherObjectsList = 1079;
inline constexpr int ProportionCheck = 1087;
inline constexpr int SumCheck = 1086;
inline constexpr int NodesConceptCheck = 1059;
inline constexpr int NodesRecordsCheck = 1057;
inline constexpr int LeavesOnlyCheck = 1061;
inline constexpr int FrequenciesCheck = 1062;
inline constexpr int ConditionCheck = 1056;
inline constexpr int OtherObjectsCheck = 1060;
inline constexpr int IdentifierCheck = 1021;
inline constexpr int NodesDefault = 1088;

// "Information"
inline constexpr int InfoConceptCheck = 1024;
inline constexpr int DepthCheck = 1025;
inline constexpr int InfoRecordsCheck = 1023;
inline constexpr int Khi2Check = 1022;
inline constexpr int PathCheck = 1027;
inline constexpr int PowerCheck = 1021;
inline constexpr int StatisticsCheck = 1026;
// Neither combo has a caption of its own in the text table; the words for the kinds are
// InfoTemplate's entries 2 and 3.
inline constexpr int Khi2KindCombo = 1020;
inline constexpr int PowerKindCombo = 1019;
inline constexpr int InfoDefault = 1028;

// "Browser"
inline constexpr int ChartsCheck = 1021;
inline constexpr int NextCheck = 1025;
inline constexpr int AlertersCheck = 1026;
// 1023 and 1024 also number check boxes under "Information", so they must be looked up within
// BrowserTemplate.
inline constexpr int BarRadio = 1024;
inline constexpr int StackedRadio = 1023;
} // namespace DisplayIds

// Adds the display pages' English texts to the program's resources (once).
void RegisterDisplayOptionTexts();
