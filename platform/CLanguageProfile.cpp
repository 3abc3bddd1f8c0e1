/*
 * Answers language questions from the profile, reading it anew on each call. Section "Orevane"
 * holds the chosen language and the folders; in section "Language" each entry is a language name
 * and its value the code. GetLanguages turns that section into two parallel lists, and
 * GetLanguageName finds the chosen code in one to take the name from the other.
 */
#include "platform/CLanguageProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <string>

#include "platform/CProfileSection.h"
#include "platform/DataText.h"
#include "util/KVStrList.h"

namespace {
QString profileValue(const char* section, const char* entry) {
    QString v;
    CProfileSection(QLatin1String(section)).ReadValue(QLatin1String(entry), v);
    return v;
}

// Backslashes are turned first, so a folder ending in one does not get a second separator:
// "/opt/lang\" becomes "/opt/lang/".
QString withSlash(QString folder) {
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}
} // namespace

bool CLanguageProfile::IsValidLanguageCode(const QString& code) {
    // "DE" and "DEU" pass; "de", "D1" and "../" fail. The code becomes part of a file name, so
    // this also keeps separators and dots out of it.
    if (code.size() < 2 || code.size() > 3) return false;
    for (QChar c : code)
        if (c < QLatin1Char('A') || c > QLatin1Char('Z')) return false;
    return true;
}

QString CLanguageProfile::GetLanguage() {
    // Upper case, because IsValidLanguageCode accepts only A-Z: a profile holding "de" still
    // works.
    return profileValue("Orevane", "Language").toUpper();
}

QString CLanguageProfile::GetLanguageLibraryPath(const QString& code) {
    if (code == QLatin1String("EN") || !IsValidLanguageCode(code)) return QString();
    const QString folder = profileValue("Orevane", "LangPath");
    // Only the configured folder: never the loader's own search path or the working folder.
    if (folder.isEmpty() ||
        !QDir::isAbsolutePath(QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/'))))
        return QString();
    // With folder "/opt/lang" and code "DE" this gives "/opt/lang/DOVRINDE.so". Whether the file
    // exists is not checked here.
    return withSlash(folder) + QStringLiteral("DOVRIN") + code + QStringLiteral(".so");
}

QString CLanguageProfile::GetHelpFilePath(const QString& code) {
    const QString name = QStringLiteral("DOVRIN") + code + QStringLiteral(".html");
    const QString folder = profileValue("Orevane", "Help");
    // A configured folder wins without a look at the disk, so the English fallback applies only to
    // the shipped guides.
    if (!folder.isEmpty()) return withSlash(folder) + name;
    // The guide shipped with the program: share/orevane beside its bin folder, where it is
    // installed and where the build puts it. A language without its own guide gets English.
    const QString shipped = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                            QStringLiteral("/../share/orevane"));
    const QString own = shipped + QLatin1Char('/') + name;
    if (QFileInfo(own).isFile()) return own;
    return shipped + QLatin1Char('/') + QLatin1String(kHelpFileEnglish);
}

int CLanguageProfile::GetLanguages(KVStrList* names, KVStrList* codes) {
    names->clear();
    codes->clear();
    QStringList entries;
    CProfileSection section(QStringLiteral("Language"));
    section.GetEntries(&entries);
    for (const QString& e : entries) {
        QString code;
        section.ReadValue(e, code);
        std::string name, value;
        QStringToData(e, &name); // what the profile read, it can hold
        QStringToData(code, &value);
        // Name and code are added in the same pass, so equal positions belong together;
        // GetLanguageName relies on it.
        names->add(name.c_str());
        codes->add(value.c_str());
    }
    return 0;
}

int CLanguageProfile::GetLanguageCode(const QString& name, QString* code) {
    CProfileSection(QStringLiteral("Language")).ReadValue(name, *code);
    return 0;
}

int CLanguageProfile::GetLanguageName(QString* name) {
    KVStrList names, codes;
    GetLanguages(&names, &codes);
    std::string code;
    // A code that cannot be converted counts as not found, like one the profile does not list, and
    // the name comes back empty.
    const int32_t at = QStringToData(GetLanguage(), &code) ? codes.find(code.c_str()) : -1;
    *name = at >= 0 ? DataToQString(names[at]) : QString();
    return 0;
}
