// The fixed-width text backend of the data-access layer, and the conversion that splits the
// file's lines on threads. Input: a 16-bit length L, L bytes of schema.ini, then the text
// file it describes (named DATA.TXT there).
#include <cstdio>
#include <memory>

#include "DaoFuzz.h"
#include "data/KVError.h"
#include "import/KVImportFactory.h"
#include "import/dao/KVDaoImport.h"
#include "import/dao/KVFixedTextConversion.h"

namespace {

// Every table converted on two threads, as the wizard drives it.
void convertTables() {
    KVError error;
    CImportSettings settings{kImportFixedText, 0, "Text;", 11};
    std::unique_ptr<KVDBImport> importer(KVCreateDBImport(settings, &error));
    const std::string data = DaoFuzzFolder() + "data.txt";
    KVStrList tables;
    importer->setOldDatabasePath(data.c_str());
    if (importer->openFile(data.c_str()) || importer->getTables(tables)) return;
    const std::string out = DaoFuzzFolder() + "out.vrd";
    for (int32_t t = 0; t < tables.getCount(); ++t) {
        if (importer->openTable(tables[t]) || importer->readAttributes()) continue;
        KVFixedTextConversion conversion(static_cast<KVDaoImport*>(importer.get()), nullptr,
                                         nullptr, &error);
        conversion.setThreadCount(2);
        if (conversion.CompleteAttributeArray() == 0) conversion.CreateDataFile(out.c_str());
        std::remove(out.c_str());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t length = data[0] | size_t{data[1]} << 8;
    if (length > size - 2) return 0;
    DaoFuzzWrite(DaoFuzzFolder() + "schema.ini", data + 2, length);
    DaoFuzzWrite(DaoFuzzFolder() + "data.txt", data + 2 + length, size - 2 - length);
    DaoFuzzRead(kImportFixedText, DaoFuzzFolder());
    convertTables();
    return 0;
}
