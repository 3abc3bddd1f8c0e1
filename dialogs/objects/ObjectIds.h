#pragma once
// Template, control and string ids of the object definition dialogs.

namespace ObjectIds {
// Templates.
inline constexpr int IntegerTemplate = 156;
inline constexpr int RealTemplate = 157;
inline constexpr int SymbolicTemplate = 178;
inline constexpr int DateTimeTemplate = 9005;
inline constexpr unsigned PictureBitmap = 243;

// Controls.
inline constexpr int Code = 1020;
inline constexpr int Label = 1128;
inline constexpr int Minimum = 1118;
inline constexpr int Maximum = 1119;
inline constexpr int Values = 1124;
inline constexpr int ValueCode = 1125;
inline constexpr int ValueLabel = 1126;
// Dialog texts without a control of their own.
inline constexpr int IntroText = 9901;
inline constexpr int IdentifiersGroup = 9902;
inline constexpr int RangeGroup = 9903;
inline constexpr int ValuesGroup = 9904;

// Strings.
inline constexpr unsigned InUse = 301;          // "\"%1\" is already in use"
inline constexpr unsigned ValueColumns = 10008; // "Code,Label"
inline constexpr unsigned NotStorable = 26101;  // a character the data cannot hold
} // namespace ObjectIds

// Adds the built-in English texts once.
void RegisterObjectTexts();
