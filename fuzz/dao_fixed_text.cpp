// The fixed-width text backend of the data-access layer. Input: a 16-bit length L, L bytes
// of schema.ini, then the text file it describes (named DATA.TXT there).
#include "DaoFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t length = data[0] | size_t{data[1]} << 8;
    if (length > size - 2) return 0;
    DaoFuzzWrite(DaoFuzzFolder() + "schema.ini", data + 2, length);
    DaoFuzzWrite(DaoFuzzFolder() + "data.txt", data + 2 + length, size - 2 - length);
    DaoFuzzRead(kImportFixedText, DaoFuzzFolder());
    return 0;
}
