#pragma once
// Template, control and string ids of the Alerters page.

namespace NodeColorIds {
inline constexpr int Template = 177;
inline constexpr int ObjectCombo = 1019;
inline constexpr int ValueCombo = 1020;
inline constexpr int Clear = 1170;
inline constexpr int Default = 1089;
inline constexpr int ProportionsGroup = 1260;
inline constexpr int FromEdits[6] = {1117, 1118, 1119, 1120, 1121, 1123};
inline constexpr int PercentLabels[6] = {1262, 1263, 1264, 1265, 1266, 1267};
inline constexpr int ToTexts[6] = {1164, 1165, 1166, 1167, 1168, 1169};
inline constexpr int Samples[6] = {1254, 1255, 1256, 1257, 1258, 1259};

inline constexpr unsigned InvalidValue = 216; // "Invalid value."
// A stored colouring with more thresholds than the page has rows.
inline constexpr unsigned TooManyThresholds = 10090;
} // namespace NodeColorIds
