// Reads arbitrary bytes as option records and node colourings: every outcome must be a code.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "data/KVBinStream.h"
#include "data/KVIndPreferences.h"
#include "data/KVNodeColors.h"
#include "data/KVTreePreferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The three readers share these bytes, but each block makes its own stream, so each reader
    // starts at the first byte whatever the one before consumed.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::istringstream in(bytes);
        KVBinStream s(&in);
        KVTreePreferences p;
        p.read(&s);
    }
    {
        std::istringstream in(bytes);
        KVBinStream s(&in);
        // Declared before p, which is given its address, so that it is destroyed after p.
        const T_KVList<int32_t> objects;
        KVIndPreferences p(&objects);
        p.read(&s);
    }
    {
        std::istringstream in(bytes);
        KVBinStream s(&in);
        KVNodeColors c;
        c.read(s);
    }
    return 0;
}
