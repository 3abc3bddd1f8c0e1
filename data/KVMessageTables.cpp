/*
 * Switches the engine's texts and the registered classes' error tables between the built-in ones
 * and those exported by a language library. Registrars fill one shared list of table pointers;
 * installing a module looks up one symbol per list entry and redirects the pointer when the table
 * passes the checks, and a reset puts back the addresses noted at registration. Accepted tables
 * are used in place inside the module, so the reset has to come before the module is unloaded.
 */
#include "data/KVMessageTables.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const s_indText[kKVIndTextCount] = {
    "Node depth: ",
    "Object to analyze: ",
    "Number of records: ",
    "Discriminating power: ",
    ": ",
    "already used",
    "object not significant",
    "not computable",
    "too weak cut (C4.5r8)",
    "gain ratio below mean",
    "not enough records in the next node",
    "forbidden",
    "(unknown error)",
    " (forced)",
    "Chi2: ",
    "not computed",
    "test: ",
    "not present in this node\n",
    "cannot compute distribution\n",
    "no records\n",
    "  minimum\t",
    "  maximum\t",
    "  undefined mean\n",
    "  mean   \t",
    "  undefined std.dev\n",
    "  std.dev\t",
    " records",
    " record",
    "cannot cut",
    "ungathered nodes",
    "gathered nodes",
    "only one value",
    "Tree statistics:\n",
    "  Maximum depth:    ",
    "  Number of nodes:  ",
    "  Number of leaves: ",
    "Node path: ",
    "Write error while saving tree.",
    "Read error while loading tree.",
    "Bad version number (tree file format).",
    "Bad tag (tree file format).",
    "Cannot group root.",
    "Cannot group nodes from different branches.",
    "Cannot group all next nodes.",
    "Cannot ungroup root node.",
    "Cannot ungroup ordered test.",
    " unk.",
    "1 day %H:%M:%S",
    "%#d days %H:%M:%S",
    "%H:%M:%S",
    "not enough values",
};

struct Entry {
    const char* name;
    // Address of the class's own pointer, so writing through it changes the table the class reads.
    const _KVErrMsg** table;
    // What the pointer held at registration; a reset restores this value without any lookup.
    const _KVErrMsg* builtin;
};

// The list is built on the first call, so static registrars in other source files can add to it
// whatever order those files are initialised in.
std::vector<Entry>& registry() {
    static std::vector<Entry> entries;
    return entries;
}

// A text must end within 65535 characters to be accepted, which bounds the scan for its
// terminator.
constexpr size_t kMaxText = 65536;

// Size in bytes of the symbol at addr, 0 when unknown.
size_t symbolSize(const void* addr) {
    Dl_info info;
    ElfW(Sym)* sym = nullptr;
    // The symbol entry stays null when no exported symbol matches the address, and the size then
    // counts as unknown.
    if (dladdr1(addr, &info, reinterpret_cast<void**>(&sym), RTLD_DL_SYMENT) && sym)
        return sym->st_size;
    return 0;
}

bool soundText(const char* t) {
    return t && strnlen(t, kMaxText) < kMaxText;
}

bool soundTable(const _KVErrMsg* t) {
    size_t limit = kKVMaxMessageEntries;
    // A known symbol size keeps the scan inside the exported array: a symbol holding 10 entries is
    // read up to 10, not 4096. An unknown size leaves the general limit.
    if (size_t bytes = symbolSize(t)) limit = std::min(limit, bytes / sizeof(_KVErrMsg));
    for (size_t i = 0; i < limit; ++i) {
        // The end mark is tested before the text, so the closing entry may have a null text.
        if (t[i].code < 0) return true;
        if (!soundText(t[i].text)) return false;
    }
    // No negative code was met within the limit, so a reader would run past the end of this table.
    return false;
}

bool soundIndText(const char* const* t) {
    size_t bytes = symbolSize(t);
    // With 8-byte pointers the 51 texts need 408 bytes. A longer table passes, and an unknown size
    // skips this test.
    if (bytes && bytes < kKVIndTextCount * sizeof(char*)) return false;
    for (int i = 0; i < kKVIndTextCount; ++i)
        if (!soundText(t[i])) return false;
    return true;
}

} // namespace

const char* const* gIndText = s_indText;

KVMessageTableRegistrar::KVMessageTableRegistrar(const char* className, const _KVErrMsg** table) {
    registry().push_back({className, table, *table});
}

int INDValidLanguageCode(const char* code) {
    if (!code) return 0;
    // Looking at 4 characters is enough to tell a code of 3 letters from a longer one.
    size_t n = strnlen(code, 4);
    if (n < 2 || n > 3) return 0;
    for (size_t i = 0; i < n; ++i)
        if (code[i] < 'A' || code[i] > 'Z') return 0;
    return 1;
}

void* INDLoadLanguageLibrary(const char* folder, const char* code) {
    // Only an absolute folder: a relative one would depend on the working folder.
    if (!INDValidLanguageCode(code) || !folder || folder[0] != '/') return nullptr;
    std::string path(folder);
    if (path.back() != '/') path += '/';
    path += "DOVRIN";
    path += code;
    path += ".so";
    // The library is the regular file the name leads to, and it must lie in the folder
    // itself: a symbolic link there may not load a library from elsewhere.
    char* realFolder = realpath(folder, nullptr);
    char* realFile = realpath(path.c_str(), nullptr);
    std::string inside = realFolder ? realFolder : "", file = realFile ? realFile : "";
    std::free(realFolder);
    std::free(realFile);
    if (inside.empty() || file.empty()) return nullptr;
    if (inside.back() != '/') inside += '/';
    // The added slash makes the prefix test exact: for the folder /opt/lang/, a file in
    // /opt/lang2/ fails it, and one in /opt/lang/sub/ fails on the further slash.
    if (file.compare(0, inside.size(), inside) != 0 ||
        file.find('/', inside.size()) != std::string::npos)
        return nullptr;
    struct stat st;
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    // The path always holds a '/', so dlopen never searches the library path.
    return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void INDSetMessagesDLL(void* module, const char* code) {
    if (!module || !INDValidLanguageCode(code)) return;
    for (Entry& e : registry()) {
        std::string name = std::string(e.name) + "_sArrayError_" + code;
        auto* table = static_cast<const _KVErrMsg*>(dlsym(module, name.c_str()));
        // A table that is absent or refused leaves this pointer as it is; the other classes are
        // still tried.
        if (table && soundTable(table)) *e.table = table;
    }
    std::string name = std::string("gIndText_") + code;
    auto* texts = static_cast<const char* const*>(dlsym(module, name.c_str()));
    if (texts && soundIndText(texts)) gIndText = texts;
}

void INDResetMessages() {
    for (Entry& e : registry())
        *e.table = e.builtin;
    gIndText = s_indText;
}
