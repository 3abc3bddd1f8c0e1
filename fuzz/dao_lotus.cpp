// The Lotus backend of the data-access layer over any bytes as one WK1 sheet of a folder.
#include "DaoFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DaoFuzzWrite(DaoFuzzFolder() + "s.wk1", data, size);
    DaoFuzzRead(kImportLotusWK1, DaoFuzzFolder());
    return 0;
}
