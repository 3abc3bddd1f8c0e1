// The data-file reader over any bytes. Input: an int32 length L, L bytes of the project's
// dictionary record, then the data file. A base that opens is read every way it can be.
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "data/KVBinStream.h"
#include "data/KVDBRecord.h"
#include "data/KVDataBase.h"
#include "data/KVError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint32_t len;
    // Copied rather than cast, as data need not be aligned for a uint32_t.
    std::memcpy(&len, data, 4);
    // Subtracting from size, which is at least 4 here, can't wrap as 4 + len could. Of 10 bytes, a
    // length of 6 leaves an empty data file and 7 is refused.
    if (len > size - 4) return 0;
    static const std::string file = "/tmp/fuzz_datafile_" + std::to_string(getpid()) + ".vrd";
    {
        // The inner block closes the stream, so the bytes are flushed to the file before create
        // opens it.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data) + 4 + len, std::streamsize(size - 4 - len));
    }
    std::istringstream dict(std::string(reinterpret_cast<const char*>(data) + 4, len));
    KVBinStream project(&dict);
    KVError error;
    KVDataBase db(&error);
    if (db.create(project, file.c_str()) != 0) return 0;

    const int32_t n = db.getAttCount();
    T_KVList<int32_t> storage, objects, ids, known, unknown;
    // Sized once and not grown afterwards: pointers holds the addresses of these elements.
    std::vector<T_KVList<double>> columns(static_cast<size_t>(n));
    std::vector<void*> pointers(static_cast<size_t>(n));
    for (int32_t a = 0; a < n; ++a) {
        // The storage code must match the list type behind the void pointer, here a list of
        // doubles for every attribute.
        storage.push(KVDataBase::kDouble);
        pointers[size_t(a)] = &columns[size_t(a)];
    }
    T_KVList<double> weights;
    db.getValueLists(0, storage, pointers.data(), &weights);
    db.getAttributes(objects);
    KVDBRecord cursor(&db);
    if (cursor.open(0, objects, 0) == 0) {
        KVStrList row;
        // Four rows are enough to exercise get and move, and keep the time per input bounded
        // however many records the file claims.
        for (int i = 0; i < 4 && !cursor.eof(); ++i, cursor.move(KVDBRecord::kNext))
            cursor.get(row);
    }
    db.getExampleSetId(ids);
    for (int32_t s = 0; s < ids.getCount(); ++s) {
        T_KVList<int32_t> records;
        T_KVList<double> w;
        db.getExamples(ids[s], records);
        db.getFrequencies(ids[s], w);
        // At most four attributes per example set, for the same bound on time.
        for (int32_t a = 0; a < n && a < 4; ++a)
            db.getExamplesOrdered(ids[s], a, known, unknown);
    }
    return 0;
}
