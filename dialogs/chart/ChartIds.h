#pragma once
// Templates, controls and bitmaps of the chart wizard.

namespace ChartIds {
// Templates.
inline constexpr int TypePage = 179;
inline constexpr int AttPage = 182;
// The chart type page.
inline constexpr int FirstTypeButton = 1144; // 1144 to 1151, one per chart type
inline constexpr int ThreeDCheck = 1021;
// The chart parameters page.
inline constexpr int XList = 1019;
inline constexpr int YList = 1020;
inline constexpr int ZList = 1153;
inline constexpr int SmoothingGroup = 1162;
inline constexpr int SmoothingLow = 1159;
inline constexpr int SmoothingMedium = 1160;
inline constexpr int SmoothingHigh = 1161;
// The wizard picture on both pages.
inline constexpr int WizardBitmap = 168;
// Statics without a control of their own, numbered for the text tables.
inline constexpr int TypeTitle = 30330;
inline constexpr int TypeIntro = 30331;
inline constexpr int TypeChoose = 30332;
inline constexpr int TypeNext = 30333;
inline constexpr int AttTitle = 30334;
inline constexpr int AttChoose = 30335;
inline constexpr int XCaption = 30336;
inline constexpr int YCaption = 30337;
inline constexpr int ZCaption = 30338;
// The wizard's caption.
inline constexpr unsigned WizardCaption = 30339;
} // namespace ChartIds

// Registers the wizard's built-in texts (once).
void RegisterChartWizardTexts();

// Control and bitmap of each chart type's button, in chart-type order.
struct ChartTypeButtonRow {
    int controlId;
    int bitmapId;
};
inline constexpr ChartTypeButtonRow ChartTypeButtons[8] = {
    {1144, 181}, {1145, 182}, {1146, 183}, {1147, 184},
    {1148, 185}, {1149, 186}, {1150, 188}, {1151, 187},
};
