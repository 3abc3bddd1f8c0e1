#pragma once
// The texts of the project, objects and records windows and of the project printout.
namespace ProjectIds {
inline constexpr unsigned ObjectsTitle = 160;      // " - Objects"
inline constexpr unsigned RecordsTitle = 161;      // " - Records"
inline constexpr unsigned NameExists = 206;        // the rename refusal
inline constexpr unsigned NameBlank = 30201;       // an empty or blank name
inline constexpr unsigned NameNotLatin = 30202;    // a character the data cannot hold
inline constexpr unsigned ConfirmDelete = 30203;   // "Delete %1?"
inline constexpr unsigned PrintOptionLabels = 304; // labels, choices after '|'
inline constexpr unsigned PrintOptionKeys = 305;
inline constexpr unsigned PrintSetupHeadings = 306;
inline constexpr unsigned PrintTitles = 307;
inline constexpr unsigned ObjectColumns = 10000;
inline constexpr unsigned ProjectFolders = 10001;
inline constexpr unsigned TypeNames = 10002;
inline constexpr unsigned YesNo = 10006;
inline constexpr unsigned PrintSelect = 10034;
inline constexpr unsigned PreviewSelect = 10035;
} // namespace ProjectIds

// Adds the built-in English texts once.
void RegisterProjectTexts();
