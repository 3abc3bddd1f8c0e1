/*
 * Copies the input into an in-memory file and hands the caller's reader its /proc path, because
 * the reader opens by name. Each case read goes through every typed getter, whose codes are mostly
 * ignored: what counts is that the calls return. Broken promises of the reader abort.
 */
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/KVError.h"
#include "import/sas/KVSasDatabase.h"

// Opens the bytes as a file and reads every observation as the importers do.
inline int SasFuzzReader(KVSasDatabase& reader, const uint8_t* data, size_t size) {
    int fd = memfd_create("sas", 0);
    if (fd < 0) return 0;
    if (write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (reader.Open(path.c_str()) == 0) {
        int32_t count = 0, n = 0;
        KVStrList names;
        T_KVList<int32_t> kinds;
        reader.GetVarNames(&count, &names, &kinds);
        T_KVList<int32_t> handles;
        // Names the reader has just listed must all be found again.
        if (reader.GetHandles(names, &handles) != 0) abort();
        reader.GetNumberofCases(&n);
        for (int32_t i = 0; i < n && reader.ReadCaseRecord() == 0; ++i) {
            // Starts at -1 and ends at count, so the getters also meet handles outside 0 to count
            // - 1.
            for (int32_t h = -1; h <= count; ++h) {
                int32_t l;
                double d;
                cstr s;
                const char* text;
                int32_t length;
                reader.GetValue(h, &l);
                reader.GetValue(h, &d);
                reader.GetValue(h, &s);
                // The volatile read of the last byte can't be optimised away, so a length that
                // runs past the text shows under a memory checker.
                if (reader.GetText(h, &text, &length) == 0 && length > 0)
                    (void)*(volatile const char*)(text + length - 1);
                // The last argument cycles through 4, 5 and 6: handles 0 to 3 give 4, 5, 6, 4, and
                // -1 gives 4.
                reader.GetValueDate(h, &d, 4 + (h & 3) % 3);
            }
        }
        reader.Close();
    } else {
        // A refused file leaves nothing to read.
        double d;
        if (reader.GetValue(0, &d) != KVSasDatabase::kValueBadHandle) abort();
        if (reader.ReadCaseRecord() == 0) abort();
    }
    close(fd);
    return 0;
}
