#pragma once
// Numbered resources of the program: strings, dialog texts and menus, with the built-in
// English texts and their replacement from a language library.
#include "platform/DataText.h"
#include "platform/VorelResource.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VorelRes {

// Adds a built-in table (the program's own English texts); later tables add to earlier ones.
void RegisterBuiltin(const VorelResource* table);
// Texts of a language library, consulted before the built-in ones; null removes them.
// Answers the number of entries taken, or -1 when the table has no terminator within the bound.
long SetLanguageTable(const VorelResource* table, std::size_t bound = kMaxLanguageResources);

// A string resource as Latin-1 bytes; false when neither table has it.
bool LoadString(unsigned id, std::string& out);
QString String(unsigned id);
// One piece of a string split at a separator (the program's text lists); empty when absent.
QString StringItem(unsigned id, int index, char separator = ',');
QString DialogText(int templateId, int controlId, const char* fallback);

struct MenuEntry {
    bool popup = false;
    bool separator = false;
    int command = 0;
    QString text;
    std::vector<MenuEntry> items; // for a pop-up
};
// A menu resource as a tree of entries; empty when unknown. The language table wins as a whole.
std::vector<MenuEntry> Menu(int menuId);

// Installs the string hook of the foundation library so its string lists read these texts.
void InstallLibraryHook();

} // namespace VorelRes

// Resource texts are 8-bit like the data.
inline QString L1(const char* s) {
    return DataToQString(s);
}
inline QString L1(const std::string& s) {
    return DataToQString(s);
}
