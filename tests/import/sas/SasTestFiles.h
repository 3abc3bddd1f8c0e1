/*
 * Gives the SAS tests paths to their fixtures and overwrites integers inside a file image held in
 * a string. Offsets are not checked, so the image must already reach past the last byte written.
 */
#pragma once

#include <cstring>
#include <string>

#include "ConversionRun.h"
#include "ImportTestFiles.h"
#include "import/KVDBConversion.h"

inline std::string sasFixture(const char* name) {
    return std::string(KV_TEST_DATA_DIR) + "/sas/" + name;
}

// Little- and big-endian patches into a file's bytes.
inline void putLE32(std::string& b, size_t at, int32_t v) {
    // Shifting the unsigned value keeps negative numbers well defined: -3 becomes FD FF FF FF.
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
}
inline void putLE16(std::string& b, size_t at, int v) {
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
}
inline void putBE16(std::string& b, size_t at, int v) {
    b[at] = static_cast<char>(v >> 8);
    b[at + 1] = static_cast<char>(v);
}
inline void putBE32(std::string& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>(static_cast<uint32_t>(v) >> (24 - 8 * i));
}
