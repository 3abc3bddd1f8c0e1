// Reads arbitrary bytes as a profile or schema.ini: it must read in bounded time, and every
// value must read back the same after the profile is written out again.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "platform/CProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CProfileFile first;
    first.Parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    CProfileFile again;
    again.Parse(first.Serialize());
    for (const QString& section : first.Sections())
        for (const QString& entry : first.Entries(section))
            if (again.Value(section, entry) != first.Value(section, entry)) __builtin_trap();
    return 0;
}
