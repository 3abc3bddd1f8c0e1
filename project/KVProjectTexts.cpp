#include "project/KVProjectTexts.h"

#include <cstring>

#include "util/KVStrList.h"

namespace KVProjectTexts {
namespace {
struct Text {
    unsigned id;
    const char* text;
};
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
    {kTree, "Tree"},
    {kRules, "Rules"},
    {kChart, "Chart"},
    {kCopy, "Copy "},
    {kOf, "of "},
};
} // namespace

cstr String(unsigned id) {
    cstr text;
    if (KVStringResourceLoader loader = KVGetStringResourceLoader())
        if (loader(id, text)) return text;
    for (const Text& t : kEnglish)
        if (t.id == id) return cstr(t.text);
    return cstr();
}

cstr Item(unsigned id, int index) {
    const cstr all = String(id);
    const char* p = all.c();
    for (int i = 0; i < index && p; ++i) {
        p = std::strchr(p, ',');
        if (p) ++p;
    }
    if (!p) return cstr();
    const char* end = std::strchr(p, ',');
    cstr piece;
    piece.copy(p, end ? int(end - p) : int(std::strlen(p)));
    return piece;
}
} // namespace KVProjectTexts
