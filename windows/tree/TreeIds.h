#pragma once
// Texts and menus of the tree window.
#include <vector>

namespace TreeIds {
inline constexpr unsigned RecordId = 173;
inline constexpr unsigned CannotExpandWith = 230;
inline constexpr unsigned ConditionChanged = 231;
inline constexpr unsigned BrowserTitle = 163;
inline constexpr unsigned CaptionTitle = 167;
inline constexpr unsigned Expanding = 501;
inline constexpr unsigned Collapsing = 509;
inline constexpr int ContextMenuId = 130;

void RegisterTexts();
} // namespace TreeIds
