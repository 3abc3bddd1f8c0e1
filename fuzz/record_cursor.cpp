// The record cursor over any data file. Input: an int32 length L, L bytes of the project's
// dictionary record, an int32 length M, M bytes of moves, then the data file. Each move
// byte moves the cursor (first, next, previous, last, to a position or by a step) and the
// record there is read.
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
    uint32_t dictLength, moveLength;
    if (size < 8) return 0;
    std::memcpy(&dictLength, data, 4);
    if (dictLength > size - 8) return 0;
    std::memcpy(&moveLength, data + 4 + dictLength, 4);
    if (moveLength > size - 8 - dictLength) return 0;
    const uint8_t* moves = data + 8 + dictLength;
    const uint8_t* file = moves + moveLength;
    static const std::string path = "/tmp/fuzz_cursor_" + std::to_string(getpid()) + ".vrd";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file),
                  static_cast<std::streamsize>(data + size - file));
    }
    std::istringstream dict(std::string(reinterpret_cast<const char*>(data) + 4, dictLength));
    KVBinStream project(&dict);
    KVError error;
    KVDataBase db(&error);
    if (db.create(project, path.c_str()) != 0) return 0;
    T_KVList<int32_t> objects, ids;
    db.getAttributes(objects);
    db.getExampleSetId(ids);
    KVDBRecord cursor(&db);
    const int32_t set = ids.getCount() ? ids[moveLength % ids.getCount()] : 0;
    if (cursor.open(set, objects, moveLength & 1) != 0) return 0;
    KVStrList row;
    for (uint32_t i = 0; i < moveLength; ++i) {
        const int8_t step = static_cast<int8_t>(moves[i]);
        switch (moves[i] & 7) {
        case 0:
        case 1:
        case 2:
        case 3:
            cursor.move(moves[i] & 3);
            break;
        case 4:
            cursor.moveAbsolute(step / 8);
            break;
        default:
            cursor.moveRelative(step / 8);
            break;
        }
        int32_t at;
        cursor.getAbsolutePosition(at);
        if (!cursor.eof() && !cursor.bof()) cursor.get(row);
    }
    KVDBRecord copy(cursor);
    copy.get(row);
    return 0;
}
