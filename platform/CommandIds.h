/*
 * Fixes the numbers by which menus, toolbars, dialogs and string lookups refer to the same thing.
 * Cmd numbers travel with menu entries and are what a triggered entry hands to the shell's
 * routing; Res numbers name windows, menus and controls; Ids numbers are looked up as strings. The
 * groups follow the menus and not the numbers, so a range test cannot tell one menu's commands
 * from another's: Mine's 32812 lies between Model's 32771 and 32866. Uniqueness matters within a
 * namespace, not across them.
 */
#pragma once
// Command ids of the program's menus, toolbars and accelerators.

namespace Cmd {
// File
inline constexpr int FileNew = 57600;
inline constexpr int FileOpen = 57601;
inline constexpr int FileClose = 57602;
inline constexpr int FileSave = 57603;
inline constexpr int FileSaveAs = 57604;
inline constexpr int FilePrintSetup = 57606;
inline constexpr int FilePrint = 57607;
inline constexpr int FilePrintPreview = 57609;
// The ids run without a gap, so an entry's position is its id less this one: 57618 is position 2,
// the third entry.
inline constexpr int FileMruFirst = 57616; // four entries
inline constexpr int FileMruLast = 57619;
inline constexpr int AppExit = 57665;
// Edit
inline constexpr int EditCopy = 57634;
inline constexpr int EditCut = 57635;
inline constexpr int EditPaste = 57637;
inline constexpr int EditUndo = 57643;
inline constexpr int CopyRecords = 32832;
inline constexpr int CopyTreePicture = 32837;
// View
inline constexpr int ViewToolbars = 32862;
// Equal to Res::StatusBarWindow, so the command and the bar share the number 59393.
inline constexpr int ViewStatusBar = 59393;
inline constexpr int ViewObjects = 32788;
inline constexpr int ViewRecords = 32800;
inline constexpr int ViewOptions = 32795;
// Model
inline constexpr int Fold = 32771;
inline constexpr int Unfold = 32772;
inline constexpr int Group = 32775;
inline constexpr int CollapseSelection = 32776;
inline constexpr int ExpandSelection = 32777;
inline constexpr int ExpandSelectionOneLevel = 32778;
inline constexpr int Ungroup = 32779;
inline constexpr int BuildFullTree = 32798;
inline constexpr int TreeBrowser = 32811;
inline constexpr int ModifyDisplayOptions = 32823;
inline constexpr int ExpandSelectionWith = 32829;
inline constexpr int RenameNode = 32836;
inline constexpr int TreeCaption = 32839;
inline constexpr int BuildRootNode = 32843;
inline constexpr int ExpandTreeOneLevel = 32844;
inline constexpr int CollapseTreeOneLevel = 32845;
inline constexpr int ExpandSelectionWithNext = 32849;
inline constexpr int ModifyBuildingOptions = 32858;
inline constexpr int RenameTree = 32866;
// Mine
inline constexpr int DiscoverRules = 32812;
inline constexpr int Segment = 32813;
inline constexpr int Visualize = 32814;
inline constexpr int WhatIf = 32846;
// Window
inline constexpr int WindowArrange = 57649;
inline constexpr int WindowCascade = 57650;
inline constexpr int WindowTile = 57651;
// Help
inline constexpr int AppAbout = 57664;
inline constexpr int HelpFinder = 57667;
inline constexpr int ContextHelp = 57669;
// Also the control id of the Help button that AddOkCancelHelp makes, although that button opens
// its own topic instead of routing this command.
inline constexpr int Help = 57670;
inline constexpr int DefaultHelp = 57671;
} // namespace Cmd

// Window and resource ids the frame uses.
namespace Res {
inline constexpr int MainFrame = 128;   // main menu and Standard toolbar
inline constexpr int ProjectType = 129; // document template: menu and strings
inline constexpr int ModelToolbar = 195;
inline constexpr int MineToolbar = 247;
inline constexpr int StandardToolbarWindow = 59392;
inline constexpr int StatusBarWindow = 59393;
inline constexpr int IndicatorCaps = 59137;
inline constexpr int IndicatorNum = 59138;
inline constexpr int IndicatorScroll = 59139;
// AddPicturePlaceholder gives this id to the widget it makes, so two placeholders in one dialog
// would share it.
inline constexpr int PicturePlaceholder = 1252;
} // namespace Res

// Numbered strings used by the shell.
namespace Ids {
inline constexpr unsigned OleInitFailed = 100;
inline constexpr unsigned ProgressCaption = 104;
// The caption of a CWorkInProgressDlg built with caption id 0.
inline constexpr unsigned WorkCaption = 105;
inline constexpr unsigned LoadingCaption = 107;
// DDV_MinMaxDate fills this text with the earliest and latest allowed dates as %1 and %2.
inline constexpr unsigned DateRange = 229;
inline constexpr unsigned UnknownError = 300;
// A list separated by commas: the first item is shown for up to one node, the second is a format
// that takes the count.
inline constexpr unsigned NodeCounter = 508;
inline constexpr unsigned AboutVersion = 600;
inline constexpr unsigned SplashNotices = 601;
inline constexpr unsigned AboutTexts = 602;
inline constexpr unsigned ToolbarNames = 10022;
inline constexpr unsigned ToolbarStandard = 10023;
inline constexpr unsigned ToolbarMine = 10024;
inline constexpr unsigned ToolbarModel = 10025;
inline constexpr unsigned AppTitle = 57344;
inline constexpr unsigned Ready = 57345;
inline constexpr unsigned FailedEmptyDocument = 61700;
inline constexpr unsigned HelpNotFound = 61711;
inline constexpr unsigned OperationRunning = 61712;
inline constexpr unsigned AllFilesFilter = 61713;
inline constexpr unsigned ReplaceExisting = 61714;
} // namespace Ids
