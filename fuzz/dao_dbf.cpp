// The dBase backend of the data-access layer over any bytes as one table of a folder.
// Seeds: dBase III and FoxPro tables made by tests/import/test_dao_files.cpp.
#include "DaoFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DaoFuzzWrite(DaoFuzzFolder() + "t.dbf", data, size);
    DaoFuzzRead(kImportDBase3, DaoFuzzFolder());
    return 0;
}
