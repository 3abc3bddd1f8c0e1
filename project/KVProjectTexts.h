// The program's string resources that the project model shows, with their English texts; a
// language library's strings replace them through the foundation library's string loader.
#pragma once

#include "util/cstr.h"

namespace KVProjectTexts {
enum Id : unsigned {
    kLoading = 107,
    kWindowNames = 171,
    kNewSetup = 172,
    kStandard = 178,
    kProgressTexts = 209,
    kCannotOpenFile = 403,
    kDataFileNotFound = 408,
    kLocateDataFile = 409,
    kDataFileUsed = 410,
    kRulesTexts = 308,
    kTree = 500,
    kRules = 502,
    kChart = 503,
    kNoRules = 507,
    kCopy = 510,
    kOf = 511,
};

cstr String(unsigned id);
// One piece of a string split at ','; a loaded string with too few pieces gives the English
// piece; empty when neither has it.
cstr Item(unsigned id, int index);
} // namespace KVProjectTexts
