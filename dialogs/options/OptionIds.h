/*
 * Gives the option pages their template, control and string numbers and declares the call that
 * registers their English texts. Code that refers to a page's control or text does so by these
 * numbers.
 */
#pragma once
// Templates, controls and strings of the option pages.
namespace OptionIds {
// The text table uses these as owners of the control ids. That keeps equal control ids on
// different pages apart: 1089 is ObjectsDefault here and also Default in NodeColorIds.
inline constexpr int ControlTemplate = 242;
inline constexpr int ObjectsTemplate = 132;
inline constexpr int PriorityTemplate = 169;

// "Control"
inline constexpr int MaxDepthEdit = 1031;
inline constexpr int MinRecordsEdit = 1032;
inline constexpr int MaxDepthSpin = 1258;
inline constexpr int MinRecordsSpin = 1259;
inline constexpr int DepthLimitCheck = 1036;
inline constexpr int RecordsLimitCheck = 1037;
inline constexpr int GroupSymbolicCheck = 1001;
inline constexpr int ControlDefault = 1035;

// "Objects"
inline constexpr int WeightCombo = 1019;
inline constexpr int MineCombo = 1250;
inline constexpr int ReassignCombo = 1020;
inline constexpr int ObjectsList = 1091;
inline constexpr int OutputCombo = 1012;
inline constexpr int MineCaption = 1249;
inline constexpr int ObjectField = 1248;
inline constexpr int ObjectsDefault = 1089;

// "Priority"
inline constexpr int AvailableList = 1002;
inline constexpr int PriorityList = 1008;
inline constexpr int AddButton = 1013;
inline constexpr int RemoveButton = 1014;
inline constexpr int PriorityDefault = 1015;
inline constexpr int TopButton = 1016;
inline constexpr int BottomButton = 1017;
inline constexpr int UpButton = 1077;
inline constexpr int DownButton = 1078;

// String ids are entered with owner 0, so the number alone tells them apart and must not repeat
// among the strings.
inline constexpr unsigned YesNo = 10006;
inline constexpr unsigned Exclude = 10009;
inline constexpr unsigned ObjectColumns = 10017;
inline constexpr unsigned MineText = 10019;
inline constexpr unsigned WeightChoices = 10020;
} // namespace OptionIds

// Adds the pages' English texts to the program's resources (once).
void RegisterOptionTexts();
