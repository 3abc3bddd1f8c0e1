// The SPSS layer and reader over any bytes: dictionary, print formats, the case count, then
// every value of every case in each form, dates and times converted.
// Seeds: tests/fixtures/spss/*.sav and *.zsav.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/KVError.h"
#include "import/spss/KVSpssDatabase.h"

// The reader opens a path, so the input goes into an in-memory file and is reached through this
// process's own descriptor entry. The descriptor must stay open until the reader is closed, or the
// path stops leading to the bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = memfd_create("sav", 0);
    if (fd < 0) return 0;
    if (write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    KVError error;
    KVSpssDatabase reader(&error);
    if (reader.Open(path.c_str()) == 0) {
        const int file = reader.GetFileHandle();
        int count = 0;
        char** names = nullptr;
        int* kinds = nullptr;
        KVStrList list;
        if (KVSpssGetVarNames(file, &count, &names, &kinds) == 0) {
            for (int i = 0; i < count; ++i) {
                // A listing that reports success must give a name at each index below count; a
                // null one ends the run as a failure.
                if (!names[i]) abort();
                list.add(names[i]);
                int type, decimals, width;
                KVSpssGetVarPrintFormat(file, names[i], &type, &decimals, &width);
            }
            KVSpssFreeVarNames(names, kinds, count);
        }
        T_KVList<double> handles;
        int32_t cases = 0;
        KVSpssGetNumberofCases(file, &cases);
        if (reader.GetHandles(list, handles) == 0) {
            // The count comes from the input and may be far too large, so the first failed
            // ReadCase also ends the loop. A zero or negative count reads nothing.
            for (int32_t c = 0; c < cases && reader.ReadCase() == 0; ++c)
                for (int32_t i = 0; i < handles.getCount(); ++i) {
                    int32_t l;
                    double d;
                    cstr s;
                    reader.GetValue(handles[i], &l);
                    reader.GetValue(handles[i], &s);
                    // The formats cycle with the handle's index: 0, 1, 2, 3 give 4, 5, 6, 4. The
                    // conversion works on d in place, so it runs only after GetValue has
                    // succeeded.
                    if (reader.GetValue(handles[i], &d) == 0) reader.ConvertToFormat(4 + i % 3, &d);
                }
        }
        reader.Close();
    }
    close(fd);
    return 0;
}
