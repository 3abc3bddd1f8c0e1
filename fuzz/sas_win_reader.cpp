// Feeds arbitrary bytes to the SAS for Windows data-set reader: header, descriptors, pages
// and every value form of every observation.
// Seeds: tests/fixtures/sas/*.ssd.
#include "SasReaderFuzz.h"
#include "import/sas/KVSasWinDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KVError error;
    KVSasWinDatabase reader(&error);
    return SasFuzzReader(reader, data, size);
}
