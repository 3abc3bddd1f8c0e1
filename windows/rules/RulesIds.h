#pragma once
// Numbers of the Discover Rules dialog and of the report window.
namespace RulesIds {
inline constexpr int Template = 190;
inline constexpr unsigned Picture = 243;
// Controls of the dialog.
inline constexpr int ObjectList = 1019;
inline constexpr int ValueList = 1020;
inline constexpr int BreakLine = 1021;
inline constexpr int Ascending = 1171;
inline constexpr int Descending = 1172;
inline constexpr int Threshold = 1173;
inline constexpr int Spin = 1270;
// Statics and groups without a control of their own, numbered for the text tables.
inline constexpr int Explanation = 30310;
inline constexpr int ObjectCaption = 30311;
inline constexpr int ValueCaption = 30312;
inline constexpr int SortGroup = 30313;
inline constexpr int ThresholdCaption = 30314;
inline constexpr int PercentSign = 30315;
// The report window's edit control.
inline constexpr int ReportEdit = 1;
// Texts.
inline constexpr unsigned ReportHeader = 309;  // "Report", at the top of every printed page
inline constexpr unsigned EditTooLong = 30302; // an edited report the project cannot keep
} // namespace RulesIds

// Registers the family's built-in texts (once).
void RegisterRulesTexts();
