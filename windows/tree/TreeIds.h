#pragma once
// Texts and menus of the tree window.
#include <QString>
#include <vector>

namespace TreeIds {
inline constexpr unsigned RecordId = 173;
inline constexpr unsigned CannotExpandWith = 230;
inline constexpr unsigned ConditionChanged = 231;
inline constexpr unsigned BrowserTitle = 163;
inline constexpr unsigned CaptionTitle = 167;
inline constexpr unsigned Expanding = 501;
inline constexpr unsigned Collapsing = 509;
inline constexpr unsigned CopyingRecords = 512;
inline constexpr int ContextMenuId = 130;

void RegisterTexts();
// A browser's or caption's title: the tree's name, then the title string up to its line feed.
QString CompanionTitle(unsigned titleId, const char* treeName);
} // namespace TreeIds
