/*
 * Names, for the import wizard's code, the numbers of its page templates, controls, commands and
 * texts. A control number needs to be unique within its own page only, so 1019 serves the
 * fixed-width, delimited and output pages alike, and a template may share a number with a string,
 * as 149 does. String numbers are stricter: they share one table in ImportSources.cpp, where the
 * file filters 134 to 156 stand as plain literals, so a new string must keep clear of those too.
 * Several strings are comma-separated lists whose items are picked by position.
 */
#pragma once
// Template, control and string ids of the import wizard's pages and dialogs.

namespace ImportIds {
// Page templates.
inline constexpr int TypePage = 147;
inline constexpr int FilePage = 149;
inline constexpr int TablePage = 150;
inline constexpr int OdbcPage = 151;
inline constexpr int ObjectsPage = 152;
inline constexpr int OrderValuesDialog = 158;
inline constexpr int ProjectPage = 166;
inline constexpr int DelimitedPage = 172;
inline constexpr int FixedPage = 175;
inline constexpr int ObjectsToMinePage = 9006;
inline constexpr int OutputPage = 9009;

// Type page.
inline constexpr int TypeList = 1098;
// File page.
inline constexpr int FileName = 1056;
inline constexpr int FileBrowse = 1057;
// ODBC page.
inline constexpr int OdbcList = 1086;
inline constexpr int OdbcCreate = 1087;
// Table page.
inline constexpr int TableList = 1059;
// Fixed-width page.
inline constexpr int ColumnType = 1019;
inline constexpr int ColumnList = 1106;
inline constexpr int ColumnName = 1109;
inline constexpr int ColumnWidth = 1110;
inline constexpr int AddColumn = 1111;
inline constexpr int RemoveColumn = 1112;
inline constexpr int ChangeColumn = 1115;
inline constexpr int FixedScanSpin = 1274;
inline constexpr int WidthSpin = 1275;
// Delimited-text page.
inline constexpr int OtherSeparators = 1019;
inline constexpr int FormatType = 1020;
inline constexpr int NamesOnFirstLine = 1021;
inline constexpr int Tab = 1022;
inline constexpr int Comma = 1023;
inline constexpr int Semicolon = 1024;
inline constexpr int Space = 1025;
inline constexpr int Other = 1026;
inline constexpr int Consecutive = 1027;
inline constexpr int DecimalSymbol = 1102;
inline constexpr int TextQualifier = 1103;
inline constexpr int ScannedLines = 1104;
inline constexpr int Overview = 1105;
inline constexpr int ScannedSpin = 1253;
// Objects page.
inline constexpr int ObjectList = 1100;
inline constexpr int ObjectsField = 1248;
inline constexpr int TypeCombo = 1272;
inline constexpr int MineCombo = 1273;
inline constexpr int OrderButton = 1117;
// Order Values dialog.
inline constexpr int ValueList = 1069;
inline constexpr int MoveTop = 1071;
inline constexpr int MoveBottom = 1072;
inline constexpr int MoveUp = 1075;
inline constexpr int MoveDown = 1076;
// Output page.
inline constexpr int OutputCombo = 1019;
inline constexpr int BuildAutomatically = 1021;
// Project page.
inline constexpr int ProjectName = 1084;
inline constexpr int ProjectBrowse = 1085;
// Objects-to-mine page.
inline constexpr int MineList = 1091;
inline constexpr int MineOutput = 1012;
inline constexpr int MineReassign = 1020;
inline constexpr int MineDefault = 1089;
inline constexpr int MineBuild = 1193;
inline constexpr int MineMine = 1250;

// Type commands of the objects page.
inline constexpr int CmdSymbolic = 32807;
inline constexpr int CmdOrdered = 32808;
inline constexpr int CmdInteger = 32809;
inline constexpr int CmdReal = 32810;
// The type commands are not one unbroken run: they go from 32807 to 32810 and resume at 32840. A
// test for "first to last" would also take in the 29 numbers between.
inline constexpr int CmdDate = 32840;
inline constexpr int CmdTime = 32841;
inline constexpr int CmdDateTime = 32842;

// Strings.
inline constexpr unsigned ProjectFilter = 130;
// A list with one name per source kind, in the order of the kImportSources table.
inline constexpr unsigned SourceNames = 133;
// A list of four steps; the conversion shows item 0 while it starts and item 3 while the data file
// is written.
inline constexpr unsigned ProgressSteps = 200;
inline constexpr unsigned GiveFileName = 201;
inline constexpr unsigned SelectTable = 202;
// The text holds %1 for the file's name, so the caller has to fill it in.
inline constexpr unsigned ReplaceFile = 207;
inline constexpr unsigned CannotRemove = 208;
inline constexpr unsigned TypesNotChanged = 211;
inline constexpr unsigned NoColumns = 227;
inline constexpr unsigned OutputExcluded = 228;
inline constexpr unsigned ImportCaption = 302;
inline constexpr unsigned NothingMined = 411;
// A list of nine labels. The first seven follow the order of the type commands, from Symbolic
// (item 0) to Date and Time (item 6).
inline constexpr unsigned TypeLabels = 10002;
inline constexpr unsigned ObjectColumns = 10005;
inline constexpr unsigned FixedColumns = 10007;
inline constexpr unsigned FixedTypes = 10031;
inline constexpr unsigned YesNo = 10006;
inline constexpr unsigned MineColumns = 10032;
// The program's own texts of the wizard (no number in the original tables).
inline constexpr unsigned NoImporter = 23001;
inline constexpr unsigned SchemaUnwritable = 23002;
inline constexpr unsigned BadScanRows = 23003;
// Takes two values: %1 is the decimal symbol, %2 the place it was read from.
inline constexpr unsigned BadDecimal = 23004;
inline constexpr unsigned BadText = 23005;
inline constexpr unsigned NoSeparators = 23006;
inline constexpr unsigned QualifierIsSeparator = 23007;
inline constexpr unsigned DecimalIsSeparator = 23008;
inline constexpr unsigned ProjectIsOpen = 23009;
inline constexpr unsigned ImportFailed = 23010;
inline constexpr unsigned SchemaUnreadable = 23011;
inline constexpr unsigned BadColumnName = 23012;
inline constexpr unsigned BadWidth = 23013;
// Differs from SchemaUnwritable in telling the user that the layout still holds for the present
// import.
inline constexpr unsigned LayoutNotRemembered = 23014;
inline constexpr unsigned OrdersDropped = 23015;
} // namespace ImportIds
