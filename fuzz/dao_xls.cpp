// The Excel backend of the data-access layer over any bytes as a workbook.
#include "DaoFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = DaoFuzzFolder() + "w.xls";
    DaoFuzzWrite(file, data, size);
    DaoFuzzRead(kImportExcel5, file);
    return 0;
}
