// Feeds arbitrary bytes to the SAS transport-file reader: header records, NAMESTR
// descriptors, member ends, padding and every value form of every observation.
// Seeds: tests/fixtures/sas/*.xpt.
#include "SasReaderFuzz.h"
#include "import/sas/KVSasTransDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KVError error;
    KVSasTransDatabase reader(&error);
    return SasFuzzReader(reader, data, size);
}
