#pragma once
// Texts of the tree's browser and caption windows.

namespace BrowserIds {
// "Alerters,Object: ,Value: ,Unknown Values,Node Chart Colors,(No caption)"
inline constexpr unsigned Captions = 174;
enum Caption { Alerters = 0, Object = 1, Value = 2, Unknown = 3, ChartColors = 4, NoCaption = 5 };

void RegisterTexts();
} // namespace BrowserIds
