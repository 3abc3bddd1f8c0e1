// Reads arbitrary bytes as a project file over a small data file; what reads whole must write
// back, read again and write the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>

#include "data/KVBinStream.h"
#include "project/KVProject.h"
#include "project/KVWindowLayouts.h"
#include "tests/support/EngineFixture.h"

namespace {
// Writes the data file once and removes it when the process exits normally. If writing fails,
// ready stays false and inputs are passed over. The project path is just a name to hand to Open.
struct DataFile {
    std::string project, data;
    bool ready = false;
    ~DataFile() { std::remove(data.c_str()); }
    DataFile() {
        const std::string base = "/tmp/fuzz_project_file_" + std::to_string(getpid());
        project = base + ".vrp";
        data = base + ".vrd";
        // The objects of the project tests' files, so their files seed the corpus.
        const std::vector<kvtest::Column> columns = {
            kvtest::Column{
                "colour", 0, {"red", "blue", "green"}, {0, 0, 1, 1, 2, 2, 0, 1, 2, 0, 1, 2}},
            kvtest::Column{"size", 3, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
            kvtest::Column{"class", 0, {"yes", "no"}, {0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1}}};
        ready = kvtest::writeDataFile(data, kvtest::makeDictionary(columns), columns);
    }
};

// The parts lie one after another in a single stream, so they must be read in the order writeAll
// writes them. The first nonzero code skips the remaining parts and is returned.
int readAll(KVProject& project, const std::string& bytes, KVWindowLayouts& layouts,
            const std::string& path) {
    std::istringstream in(bytes, std::ios::binary);
    KVBinStream stream(&in);
    int e = project.Open(path.c_str(), stream, &layouts);
    if (!e) e = project.ReadSetups(stream);
    if (!e) e = project.ReadTrees(stream);
    if (!e) e = project.ReadResults(stream);
    if (!e) e = project.ReadPictures(stream);
    return e;
}

// The || chain writes the parts in order and stops at the first failure. That aborts, since a
// project that was read whole must be writable.
std::string writeAll(KVProject& project, const KVWindowLayouts& layouts) {
    std::ostringstream out(std::ios::binary);
    KVBinStream stream(&out);
    if (project.WriteHeader(stream, &layouts) || project.WriteSetups(stream) ||
        project.WriteTrees(stream) || project.WriteResults(stream) || project.WritePictures(stream))
        std::abort();
    return out.str();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, so the data file serves every input of the process, while the projects and layouts
    // are made afresh each time.
    static DataFile file;
    if (!file.ready) return 0;
    KVProject project;
    KVWindowLayouts layouts;
    // A refused input is an ordinary outcome; only what happens after a full read can abort.
    if (readAll(project, std::string(reinterpret_cast<const char*>(data), size), layouts,
                file.project))
        return 0;
    const std::string first = writeAll(project, layouts);
    KVProject again;
    KVWindowLayouts layoutsAgain;
    if (readAll(again, first, layoutsAgain, file.project)) std::abort();
    // Compares the two written generations, not the input with the first: readAll doesn't check
    // that the stream is used up, so an input with trailing bytes can be accepted and still differ
    // from what is written.
    if (writeAll(again, layoutsAgain) != first) std::abort();
    return 0;
}
