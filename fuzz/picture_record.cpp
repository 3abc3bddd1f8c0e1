// Reads arbitrary bytes as a picture record over a small data base; a record that reads must
// write back to the bytes it was read from and read again.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>

#include "data/KVBinStream.h"
#include "project/KVChartData.h"
#include "tests/support/EngineFixture.h"

namespace {
struct Base {
    kvtest::Base base;
    Base()
        : base("/tmp/fuzz_picture_record_" + std::to_string(getpid()) + ".vrd",
               {kvtest::Column{"colour", 0, {"red", "blue"}, {0, 1, NAN}},
                kvtest::Column{"x", 3, {}, {0.5, NAN, 2.5}}, kvtest::Column{"n", 2, {}, {1, 2, 3}},
                kvtest::Column{"group", 0, {"north", "south"}, {1, NAN, 0}}}) {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Base fixture;
    if (!fixture.base.data) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes, std::ios::binary);
    KVBinStream stream(&in);
    KVChartData chart(&fixture.base.error, nullptr);
    if (chart.read(fixture.base.data.get(), stream) == 0) {
        std::ostringstream out(std::ios::binary);
        KVBinStream back(&out);
        if (chart.write(back) != 0) std::abort();
        // A stored text ends at its first NUL, so the bytes read may be longer: compare a
        // second generation.
        std::istringstream again(out.str(), std::ios::binary);
        KVBinStream againStream(&again);
        KVChartData copy(&fixture.base.error, nullptr);
        if (copy.read(fixture.base.data.get(), againStream) != 0) std::abort();
        std::ostringstream out2(std::ios::binary);
        KVBinStream back2(&out2);
        copy.write(back2);
        if (out2.str() != out.str()) std::abort();
    }
    fixture.base.error.clear();
    return 0;
}
