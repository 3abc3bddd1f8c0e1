#pragma once
// Template, control and string ids of the tree window's node dialogs.

namespace TreeDialogIds {
// Templates.
inline constexpr int ExpandWithTemplate = 197;
inline constexpr int SegmentTemplate = 198;
inline constexpr int NodeLabelTemplate = 201;
inline constexpr int NumericThresholdsTemplate = 210;
inline constexpr int ValueThresholdsTemplate = 213;
inline constexpr int TreeNameTemplate = 258;
inline constexpr unsigned PictureBitmap = 243;

// Controls of the Expand-with dialog.
inline constexpr int ObjectList = 1174;
inline constexpr int ThresholdsButton = 1234;
// Value thresholds.
inline constexpr int ValueBox = 1019;
inline constexpr int ValueAdd = 1204;
inline constexpr int ValueList = 1205;
inline constexpr int ValueRemove = 1206;
inline constexpr int ValueClear = 1271;
// Numeric thresholds.
inline constexpr int NewThreshold = 1195;
inline constexpr int ThresholdSpin = 1259;
inline constexpr int NumericAdd = 1194;
inline constexpr int NumericList = 1198;
inline constexpr int NumericRemove = 1197;
inline constexpr int NumericClear = 1254;
// Both threshold dialogs.
inline constexpr int Explanation = 1255;
// Names and Segment.
inline constexpr int NodeLabelEdit = 1119;
inline constexpr int TreeNameEdit = 1268;
inline constexpr int SegmentText = 1177;

// Strings.
inline constexpr unsigned TextFilter = 137;           // "Text (*.txt)|*.txt|All Files (*.*)|*.*||"
inline constexpr unsigned NameExists = 206;           // a tree name already taken
inline constexpr unsigned ObjectColumns = 310;        // "Objects,Discriminating Power"
inline constexpr unsigned Exclude = 10009;            // an object of weight 0
inline constexpr unsigned ThresholdMessages = 10033;  // the threshold checks, split at ','
inline constexpr unsigned NameNotStorable = 26120;    // a character the data cannot hold
inline constexpr unsigned SaveSegmentCaption = 26121; // the save dialog's caption
inline constexpr unsigned FileAccessDenied = 26122;
inline constexpr unsigned FileBadPath = 26123;
inline constexpr unsigned FileIsFolder = 26124;
inline constexpr unsigned FileDiskFull = 26125;
inline constexpr unsigned FileGeneric = 26126;

// Pieces of string 10033.
enum ThresholdMessage {
    BadCharacters = 0,
    OutOfRange = 1,
    AlreadyExists = 2,
    NotAnInteger = 3,
    NotADate = 4,
};
} // namespace TreeDialogIds

// Adds the built-in English texts once.
void RegisterTreeDialogTexts();
