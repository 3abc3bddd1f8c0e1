/*
 * Looks up numbered texts and menus in resource tables kept in one shared record: the built-in
 * tables and at most one language table. Strings and dialog texts are resolved entry by entry
 * through find, from the language table and then the built-in ones, last registered first, whereas
 * Menu takes the whole menu from the first table that has any entry of it. The tables are held by
 * pointer, so their memory must stay valid for as long as they are registered.
 */
#include "platform/VorelResources.h"

#include "util/KVStrList.h"
#include "util/cstr.h"

namespace {
struct Tables {
    std::vector<const VorelResource*> builtin;
    const VorelResource* language = nullptr;
    std::size_t languageCount = 0;
};
Tables& tables() {
    // Built on first use, so RegisterBuiltin also works while other static objects are still being
    // constructed.
    static Tables t;
    return t;
}

const VorelResource* findIn(const VorelResource* table, std::size_t bound, int32_t type,
                            int32_t owner, int32_t id) {
    for (std::size_t i = 0; i < bound && table[i].type != kResEnd; ++i)
        if (table[i].type == type && table[i].owner == owner && table[i].id == id) return &table[i];
    return nullptr;
}

const VorelResource* find(int32_t type, int32_t owner, int32_t id) {
    Tables& t = tables();
    if (t.language)
        if (auto* r = findIn(t.language, t.languageCount, type, owner, id)) return r;
    for (auto it = t.builtin.rbegin(); it != t.builtin.rend(); ++it)
        if (auto* r = findIn(*it, kMaxLanguageResources, type, owner, id)) return r;
    return nullptr;
}

bool tableHasMenu(const VorelResource* table, std::size_t bound, int menuId) {
    for (std::size_t i = 0; i < bound && table[i].type != kResEnd; ++i)
        if ((table[i].type == kResMenuPopup || table[i].type == kResMenuItem) &&
            table[i].owner == menuId)
            return true;
    return false;
}

std::vector<VorelRes::MenuEntry> menuFrom(const VorelResource* table, std::size_t bound,
                                          int menuId) {
    std::vector<VorelRes::MenuEntry> out;
    // Table order makes the tree: once a pop-up title has been read, items join the latest pop-up,
    // and pop-ups do not nest. Title, item, item, title, item gives one pop-up of two items and
    // one of a single item.
    for (std::size_t i = 0; i < bound && table[i].type != kResEnd; ++i) {
        const VorelResource& r = table[i];
        if (r.owner != menuId) continue;
        VorelRes::MenuEntry e;
        e.text = L1(r.text);
        if (r.type == kResMenuPopup) {
            e.popup = true;
            out.push_back(e);
        } else if (r.type == kResMenuItem) {
            e.command = r.id;
            e.separator = (r.text == nullptr && r.id == 0);
            // Items before any pop-up title belong to a flat menu.
            if (!out.empty() && out.back().popup)
                out.back().items.push_back(e);
            else
                out.push_back(e);
        }
    }
    return out;
}
} // namespace

namespace VorelRes {

void RegisterBuiltin(const VorelResource* table) {
    if (table) tables().builtin.push_back(table);
}

long SetLanguageTable(const VorelResource* table, std::size_t bound) {
    Tables& t = tables();
    // The old table is dropped first, so a refused one leaves only the built-in texts in use.
    t.language = nullptr;
    t.languageCount = 0;
    if (!table) return 0;
    std::size_t n = 0;
    while (n < bound && table[n].type != kResEnd)
        ++n;
    // The end entry must lie within the bound: five texts and their end entry need a bound of at
    // least 6, and the answer is then 5.
    if (n == bound) return -1;
    t.language = table;
    t.languageCount = n;
    return long(n);
}

bool LoadString(unsigned id, std::string& out) {
    const VorelResource* r = find(kResString, 0, int32_t(id));
    if (!r || !r->text) {
        out.clear();
        return false;
    }
    out = r->text;
    return true;
}

QString String(unsigned id) {
    std::string s;
    // The answer can be ignored because LoadString empties s when it fails.
    LoadString(id, s);
    return L1(s);
}

QString StringItem(unsigned id, int index, char separator) {
    // Pieces count from 0 and keep their blanks: index 1 of "a, b" is " b".
    const QStringList parts = String(id).split(QLatin1Char(separator));
    return index >= 0 && index < parts.size() ? parts[index] : QString();
}

QString DialogText(int templateId, int controlId, const char* fallback) {
    const VorelResource* r = find(kResDialogText, templateId, controlId);
    return r && r->text ? L1(r->text) : L1(fallback);
}

std::vector<MenuEntry> Menu(int menuId) {
    Tables& t = tables();
    if (t.language && tableHasMenu(t.language, t.languageCount, menuId))
        return menuFrom(t.language, t.languageCount, menuId);
    for (auto it = t.builtin.rbegin(); it != t.builtin.rend(); ++it)
        if (tableHasMenu(*it, kMaxLanguageResources, menuId))
            return menuFrom(*it, kMaxLanguageResources, menuId);
    return {};
}

void InstallLibraryHook() {
    KVSetStringResourceLoader([](unsigned int id, cstr& text) -> int {
        std::string s;
        // Answers 0 with text untouched for an unknown id, and 1 once text is set.
        if (!LoadString(id, s)) return 0;
        text = s.c_str();
        return 1;
    });
}

} // namespace VorelRes
