#pragma once
// The plain record of the program's resource tables; language libraries export arrays of it.
#include <cstddef>
#include <cstdint>

// One resource text. A table ends with an entry whose type is -1.
struct VorelResource {
    int32_t type;     // one of VorelResourceType
    int32_t owner;    // dialog template or menu id; 0 for strings
    int32_t id;       // string id, control id (0 the caption) or command id (menus, see below)
    const char* text; // Latin-1
};

enum VorelResourceType : int32_t {
    kResString = 0,
    kResDialogText = 1,
    // Menu items in order: a pop-up title has id 0, a separator a null text and id 0,
    // an item inside a pop-up its command id. Items follow their pop-up's title.
    kResMenuPopup = 2,
    kResMenuItem = 3,
    kResEnd = -1,
};

// Export name of a language library's table: this prefix followed by the language code.
inline constexpr const char* kLanguageResourceSymbol = "VorelResources_";
// A loaded table is read up to its terminator and never past this many entries.
inline constexpr std::size_t kMaxLanguageResources = 100000;
