// Feeds arbitrary bytes to the delimited-text reader: names, kinds, records and values.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "data/KVError.h"
#include "import/text/KVTextDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    // The first bytes choose the layout; the rest is the file.
    static const char* const kSeparators[] = {",", ";", "\t", ",;", ""};
    KVImportParameters p{kSeparators[data[0] % 5],
                         data[1] % 2 ? '"' : '\0',
                         data[2] % 2 ? ',' : '.',
                         data[3] % 20,
                         data[3] & 0x40,
                         1,
                         data[3] & 0x80};
    int fd = memfd_create("text", 0);
    if (fd < 0) return 0;
    if (write(fd, data + 4, size - 4) != static_cast<ssize_t>(size - 4)) {
        close(fd);
        return 0;
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    KVError error;
    KVTextDatabase reader(&error);
    reader.setImportParameters(p);
    if (reader.Open(path.c_str()) == 0) {
        int32_t count = 0;
        KVStrList names;
        T_KVList<int32_t> kinds;
        if (reader.GetVarNames(&count, &names, &kinds) == 0) {
            while (reader.ReadCaseRecord() == 0) {
                for (int32_t h = 0; h <= count; ++h) {
                    int32_t i;
                    double d;
                    cstr s;
                    reader.GetValue(h, &i);
                    reader.GetValueDate(h, &d, 4 + h % 3);
                    reader.GetValue(h, &d);
                    reader.GetValue(h, &s);
                }
            }
        }
        reader.Close();
    }
    close(fd);
    return 0;
}
