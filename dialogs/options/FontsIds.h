#pragma once
// Template, control and string ids of the Options sheet's pages: Fonts, Labels, Languages.
namespace FontsIds {
// "Fonts"
inline constexpr int Template = 9001;
inline constexpr int FontCombo = 1000;
inline constexpr int StyleCombo = 1001;
inline constexpr int SizeCombo = 1002;
inline constexpr int StrikeCheck = 1003;
inline constexpr int UnderlineCheck = 1004;
inline constexpr int Preview = 1005;
inline constexpr int WindowCombo = 1019;
inline constexpr int PreviewGroup = 1; // static texts of the template
inline constexpr int FontLabel = 2;
inline constexpr int StyleLabel = 3;
inline constexpr int SizeLabel = 4;
inline constexpr int WindowLabel = 5;

// "Labels"
inline constexpr int LabelsTemplate = 235;
inline constexpr int ObjectsByCode = 1190;
inline constexpr int ObjectsByLabel = 1235;
inline constexpr int ValuesByCode = 1191;
inline constexpr int ValuesByLabel = 1236;
inline constexpr int LabelsDefault = 1089;
inline constexpr int ObjectsGroup = 1;
inline constexpr int ValuesGroup = 2;

// "Languages"
inline constexpr int LanguagesTemplate = 9010;
inline constexpr int LanguageCombo = 1019;
inline constexpr int LanguageLabel = 1;

inline constexpr unsigned StyleNames = 170;  // "Regular,Italic,Bold,Italic Bold,Unknown"
inline constexpr unsigned WindowNames = 171; // "Project,Objects,Records,Models,Results,Pictures"
inline constexpr unsigned NotInstalled = 234;
inline constexpr unsigned MustRestart = 235;
inline constexpr unsigned FaceNotStorable = 27101;
inline constexpr unsigned ProfileNotWritten = 27102;
} // namespace FontsIds

// Adds the texts of the three pages to the program's resources (once).
void RegisterFontsTexts();
