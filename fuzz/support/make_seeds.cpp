// Writes the seed inputs that no fixture gives: tree records over the tree_record target's small
// project, option records and node colourings, and data files.
//   fuzz_make_seeds CORPUS_FOLDER    (the checkout's fuzz/corpus)
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "data/KVBinStream.h"
#include "data/KVIndPreferences.h"
#include "data/KVNodeColors.h"
#include "data/KVTreePreferences.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndTree.h"
#include "tests/support/EngineFixture.h"

namespace {
// Set by main before the seed functions run, because save builds its paths from it.
std::string gCorpus;

// The stream creates the file but not its folder, so the target's folder must already exist under
// the corpus folder. The stream is a temporary: it closes at the end of its statement, before the
// line is printed.
void save(const std::string& target, const std::string& name, const std::string& bytes) {
    const std::string path = gCorpus + "/" + target + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    std::printf("%s (%zu bytes)\n", path.c_str(), bytes.size());
}

// A file that cannot be opened gives an empty string, not an error.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The columns of fuzz/tree_record.cpp's project: its seeds must name the same objects.
std::vector<kvtest::Column> treeColumns() {
    // All four columns have six entries, one for each record. In the columns with names the
    // numbers stay below the count of names: 0 to 2 for three colours, 0 and 1 for two classes.
    return {kvtest::Column{"n", 2, {}, {1, 2, 3, 4, 5, 6}},
            kvtest::Column{"x", 3, {}, {0.5, 1.5, 2.5, NAN, 4.5, 5.5}},
            kvtest::Column{"colour", 0, {"red", "blue", "green"}, {0, 1, 2, 0, NAN, 1}},
            kvtest::Column{"class", 0, {"a", "b"}, {0, 1, 0, 1, 0, 1}}};
}

// One motor serves two trees in turn. The first is written with just its root prepared, the second
// after the motor has run on the sorted list, so the seeds cover a record with and without that
// step.
void treeSeeds() {
    const std::string file = "/tmp/fuzz_make_seeds_" + std::to_string(getpid()) + ".vrd";
    kvtest::Base base(file, treeColumns());
    T_KVList<int32_t> objects(16, 16);
    for (int32_t j = 0; j < 4; ++j)
        objects.push(j);
    KVIndPreferences options(&objects);
    // The same option and value as in the tree_record target's project; change both together.
    options.set(18, int32_t(3));
    KVIndMotor motor(base.data.get(), &options);
    motor.initMotor(nullptr, nullptr);
    for (int built = 0; built < 2; ++built) {
        KVIndTree tree(base.data.get(), &motor, &base.error, nullptr);
        motor.initNode(&tree, 1);
        if (built) {
            T_KVList<int32_t> sorted(16, 16);
            motor.getSortedList(sorted);
            motor.start(&sorted, &tree, nullptr, nullptr);
        }
        std::ostringstream out(std::ios::binary);
        KVBinStream s(&out);
        // The stream is declared after the tree and so is destroyed before it. Detaching it once
        // the record is written keeps the tree from holding a dangling pointer.
        tree.setBinStream(&s);
        tree.write(0);
        tree.setBinStream(nullptr);
        save("tree_record", built ? "built_tree" : "root_only", out.str());
    }
    // The project's own data file serves as a seed as well, so it is read before it is removed.
    save("datafile", "four_objects.vrd", slurp(file));
    std::remove(file.c_str());
}

void optionSeeds() {
    // Runs a writer on a fresh in-memory stream and returns the bytes. The parameter is generic,
    // so any callable taking a KVBinStream will do.
    auto record = [](auto write) {
        std::ostringstream out(std::ios::binary);
        KVBinStream s(&out);
        write(s);
        return out.str();
    };
    save("option_record", "tree_preferences",
         record([](KVBinStream& s) { KVTreePreferences().write(&s); }));
    save("option_record", "induction_preferences", record([](KVBinStream& s) {
             T_KVList<int32_t> objects(16, 16);
             objects.push(0);
             objects.push(2);
             KVIndPreferences(&objects).write(&s);
         }));
    save("option_record", "node_colors", record([](KVBinStream& s) { KVNodeColors().write(s); }));
}

// Both projects use one path in turn, so the first file must be copied into the corpus before the
// second project is built over it.
void dataFileSeeds() {
    const std::string file = "/tmp/fuzz_make_seeds_" + std::to_string(getpid()) + ".vrd";
    // Three columns of different kinds with three entries each, to match the three weights passed
    // below.
    const std::vector<kvtest::Column> weighted = {
        kvtest::Column{"sym", 1, {"lo", "hi"}, {0, 1, NAN}},
        kvtest::Column{"int", 2, {}, {-5, 0, 7}}, kvtest::Column{"date", 4, {}, {36526.5, NAN, 0}}};
    kvtest::Base a(file, weighted, {0.5, 2.0, 1.0});
    save("datafile", "weights_and_unknowns.vrd", slurp(file));
    kvtest::Base b(file, {kvtest::Column{"only", 3, {}, {}}});
    save("datafile", "no_records.vrd", slurp(file));
    std::remove(file.c_str());
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds CORPUS_FOLDER\n");
        return 2;
    }
    gCorpus = argv[1];
    treeSeeds();
    optionSeeds();
    dataFileSeeds();
    return 0;
}
