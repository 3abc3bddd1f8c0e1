#pragma once

#include "data/KVErrMsg.h"

// Loaded tables are read no further than this many entries, even when longer.
constexpr int kKVMaxMessageEntries = 4096;
// Number of entries of the engine's text table.
constexpr int kKVIndTextCount = 51;

// The engine's texts, indexed as the built-in English table; replaceable per language.
extern const char* const* gIndText;

// Registers a class's replaceable message-table pointer under its class name, so that
// INDSetMessagesDLL can redirect it without knowing the class. Use as a static object
// next to the pointer's definition.
class KVMessageTableRegistrar {
public:
    KVMessageTableRegistrar(const char* className, const _KVErrMsg** table);
};

// Opens the language library DOVRIN<code>.so of folder (that folder only); code is 2 or 3
// letters A-Z. Null when the code or folder is unfit or the library cannot be loaded.
void* INDLoadLanguageLibrary(const char* folder, const char* code);

// For every registered class, takes the table exported by module as
// <class>_sArrayError_<code> when it is there and well formed (ended by a negative code
// within its symbol); then gIndText_<code> when it holds the 51 texts. Anything missing or
// malformed leaves the built-in table. The module must stay loaded.
void INDSetMessagesDLL(void* module, const char* code);

// Puts every built-in table back (before a language library is unloaded).
void INDResetMessages();

// 1 for a language code of 2 or 3 letters A-Z, else 0.
int INDValidLanguageCode(const char* code);
