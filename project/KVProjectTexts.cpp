/*
 * Looks up the program's texts by number, preferring a language library's string and using the
 * built-in English when the loader is absent or declines. String() answers a whole text; Item()
 * cuts one comma-separated piece out of it and retries on the English when the piece is missing.
 * The loader is asked for at each call, so one installed later takes effect at once.
 */
#include "project/KVProjectTexts.h"

#include <cstring>

#include "util/KVStrList.h"

namespace KVProjectTexts {
namespace {
struct Text {
    unsigned id;
    const char* text;
};
// Texts with commas are read by position, so a comma added inside a piece would shift the pieces
// after it.
constexpr Text kEnglish[] = {
    {kLoading, "Loading"},
    {kWindowNames, "Project,Objects,Records,Models,Results,Pictures"},
    {kNewSetup, "New"},
    {kStandard, "Standard"},
    {kProgressTexts, "Preparing the Database...,Loading Trees..."},
    {kCannotOpenFile, "Cannot open file:\n"},
    {kDataFileNotFound, "Orevane could not open the project because the data file was not found."},
    {kLocateDataFile, "The data file %s was not found. Do you want to locate the file yourself?"},
    {kDataFileUsed, "The file %s\nwill be used as the data file."},
    {kRulesTexts, "Classify tree nodes according to the criteria:,Classify tree leaves according "
                  "to the criteria:,Object:,Value:,Sort:,Ascending order,Descending order,Limit:,"
                  "in node,Percentage,of population,Root,; ,Leaves,Other nodes"},
    {kTree, "Tree"},
    {kRules, "Rules"},
    {kChart, "Chart"},
    {kNoRules, "No node meeting conditions was found."},
    {kCopy, "Copy "},
    {kOf, "of "},
};
} // namespace

namespace {
const char* English(unsigned id) {
    for (const Text& t : kEnglish)
        if (t.id == id) return t.text;
    return nullptr;
}

// Skips `index` commas and copies up to the next one or the end: "A,B" gives B for index 1 and
// false for index 2. An empty piece counts as found, so "A," at index 1 answers true.
bool Piece(const char* all, int index, cstr& piece) {
    const char* p = all;
    for (int i = 0; i < index && p; ++i) {
        p = std::strchr(p, ',');
        if (p) ++p;
    }
    if (!p) return false;
    const char* end = std::strchr(p, ',');
    piece.copy(p, end ? int(end - p) : int(std::strlen(p)));
    return true;
}
} // namespace

cstr String(unsigned id) {
    cstr text;
    if (KVStringResourceLoader loader = KVGetStringResourceLoader())
        if (loader(id, text)) return text;
    const char* english = English(id);
    return cstr(english ? english : "");
}

cstr Item(unsigned id, int index) {
    cstr piece;
    // The loaded string is a temporary; it lives until Piece() has copied from it.
    if (Piece(String(id).c(), index, piece)) return piece;
    // A translation with fewer pieces than the program needs falls back piece by piece.
    const char* english = English(id);
    if (english && Piece(english, index, piece)) return piece;
    return cstr();
}
} // namespace KVProjectTexts
