#pragma once
// The program's languages as its profile lists them: the one chosen, the library and help file
// of a language, and the names and codes offered.
#include <QString>

class KVStrList;

class CLanguageProfile {
public:
    static QString GetLanguage();
    static bool IsValidLanguageCode(const QString& code);
    // Empty for "EN" and for any code that is not 2 or 3 letters A-Z or whose folder is not
    // absolute.
    static QString GetLanguageLibraryPath(const QString& code);
    // The profile's "Help" folder when it names one, else the guide shipped with the program.
    static QString GetHelpFilePath(const QString& code);
    static constexpr const char* kHelpFileEnglish = "DOVRINEN.html";
    static int GetLanguages(KVStrList* names, KVStrList* codes);
    static int GetLanguageCode(const QString& name, QString* code);
    static int GetLanguageName(QString* name);
};
