#pragma once
// Template, control and string ids of the "Charts" page.
namespace ChartsIds {
inline constexpr int Template = 203;
inline constexpr int ObjectCombo = 1019;
inline constexpr int ObjectLabel = 1187;
inline constexpr int ColorList = 1181;
inline constexpr int NextDistribution = 1025;
inline constexpr int NodeCharts = 1024;
inline constexpr int BarChart = 1022;
inline constexpr int StackedBar = 1023;
inline constexpr int Toggle = 1183;
inline constexpr int ToggleAll = 1188;
inline constexpr int ColorListLabel = 1; // static texts of the template
inline constexpr int KindGroup = 2;

inline constexpr unsigned UnknownValue = 313; // "<Unknown Value>"
} // namespace ChartsIds
