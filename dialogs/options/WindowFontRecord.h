#pragma once
// The font of one kind of window of the project as the Options sheet edits it, and what the
// sheet lets the Fonts page change of it.
#include <cstdint>

#include "graph/KVFontStyle.h"

struct WindowFontRecord {
    KVLogFont font;      // height: minus ten times the point size
    int32_t effects = 1; // strike-out and underline allowed
    int32_t style = 1;   // style allowed
    int32_t size = 1;    // size allowed
};

// The apply callback of the Fonts page: (user data, the records, their count).
using FontsApplyCallback = int (*)(void* user, WindowFontRecord* records, int count);
