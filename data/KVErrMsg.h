#pragma once

#include <cstdint>

// One entry of a message table; a table ends with an entry whose code is negative (-1).
struct _KVErrMsg {
    int32_t code;
    const char* text;
};
