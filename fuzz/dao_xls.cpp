// The Excel backend of the data-access layer over any bytes as a workbook.
#include "DaoFuzz.h"
#include "import/dao/KVDaoXls.h"

// A hung reader is given up on sooner than a user's, so that fuzzing moves on.
static const bool shortSilence = (KVDaoXlsDatabase::SetSilenceLimit(3), true);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = DaoFuzzFolder() + "w.xls";
    DaoFuzzWrite(file, data, size);
    DaoFuzzRead(kImportExcel5, file);
    return 0;
}
