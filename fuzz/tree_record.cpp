// Reads arbitrary bytes as a tree record over a small project, then gives the tree its records.
#include <cstdint>
#include <sstream>
#include <string>
#include <unistd.h>

#include "data/KVIndPreferences.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndTree.h"
#include "tests/support/EngineFixture.h"

namespace {
// The motor is given the addresses of the data and the options, so all three live together here
// and must not be moved or copied once it is built.
struct Project {
    kvtest::Base base;
    KVIndPreferences options{nullptr};
    KVIndMotor* motor = nullptr;

    Project()
        : base("/tmp/fuzz_tree_record_" + std::to_string(getpid()) + ".vrd",
               {kvtest::Column{"n", 2, {}, {1, 2, 3, 4, 5, 6}},
                kvtest::Column{"x", 3, {}, {0.5, 1.5, 2.5, NAN, 4.5, 5.5}},
                kvtest::Column{"colour", 0, {"red", "blue", "green"}, {0, 1, 2, 0, NAN, 1}},
                kvtest::Column{"class", 0, {"a", "b"}, {0, 1, 0, 1, 0, 1}}}) {
        T_KVList<int32_t> objects(16, 16);
        for (int32_t j = 0; j < 4; ++j)
            objects.push(j);
        // The object list exists only in the constructor's body, so the options start from null
        // and are replaced here, before the motor gets their address.
        options = KVIndPreferences(&objects);
        options.set(18, int32_t(3));
        // Without data the motor stays null, and the target then returns at once on each input.
        if (base.data) {
            motor = new KVIndMotor(base.data.get(), &options);
            motor->initMotor(nullptr, nullptr);
        }
    }
};
} // namespace

// The project is built on the first call and shared by later ones; the tree is new for each input.
// Its root is prepared before the record is read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Project project;
    if (!project.motor) return 0;
    KVIndTree tree(project.base.data.get(), project.motor, &project.base.error, nullptr);
    project.motor->initNode(&tree, 1);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    KVBinStream stream(&in);
    tree.setBinStream(&stream);
    // Only a tree whose record was read in full gets the examples and is written out again, to
    // memory.
    if (tree.read() == 0) {
        T_KVList<int32_t> all(16, 16);
        project.base.data->getExamples(0, all);
        project.motor->insertExamples(&tree, all);
        std::ostringstream out(std::ios::binary);
        KVBinStream back(&out);
        tree.setBinStream(&back);
        tree.write(0);
    }
    // The error object outlives the run, so it is cleared to keep one input's error from reaching
    // the next.
    project.base.error.clear();
    return 0;
}
