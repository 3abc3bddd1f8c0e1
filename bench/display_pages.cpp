// Times the display-option pages over a wide data base: filling the "Nodes" page with half the
// objects chosen, choosing every object, applying; filling the "Alerters" page and storing it.
//   bench_display_pages [--objects N]
#include <QApplication>
#include <QListWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "BenchHelpers.h"
#include "data/KVAttributeArray.h"
#include "data/KVBinStream.h"
#include "data/KVDataBase.h"
#include "data/KVDataFile.h"
#include "data/KVTreePreferences.h"
#include "dialogs/options/CPageNodeColors.h"
#include "dialogs/options/CPreferencesDraw.h"
#include "platform/CPropertySheet.h"
#include "project/KVProject.h"

namespace {
using Clock = std::chrono::steady_clock;

// The elapsed time is worked out before the line is printed, and callers restart their clock
// afterwards, so printing is charged to no step.
void report(const char* step, Clock::time_point since) {
    std::printf("  %-44s %8.3f s\n", step, bench::seconds(since));
}
} // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform while QApplication is constructed, so this has to come first. A
    // platform already set in the environment is kept, which allows a run on a real screen.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int objects = 20000;
    for (int i = 1; i + 1 < argc; i += 2)
        if (!std::strcmp(argv[i], "--objects")) objects = std::atoi(argv[i + 1]);

    // Two in three objects symbolic; names equal ignoring case come in pairs.
    KVAttributeArray dict;
    for (int32_t i = 0; i < objects; ++i) {
        // Objects 0 and 1 become obj0 and OBJ0, objects 2 and 3 obj1 and OBJ1, so sorting or
        // looking up names without regard to case meets a tie for each pair.
        const std::string name = (i % 2 ? "OBJ" : "obj") + std::to_string(i / 2);
        const int32_t o = dict.addObject(name.c_str(), name.c_str(), i % 3 == 0 ? 3 : 0);
        if (i % 3 == 0) {
            dict.ranges[o]->push(0.0);
            dict.ranges[o]->push(1.0);
        } else {
            for (const char* v : {"a", "b", "c"}) {
                dict.valueNames[o]->add(v);
                dict.valueLabels[o]->add(v);
            }
        }
    }
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("bench_display_pages_" + std::to_string(getpid()) + ".vrd"))
                                 .string();
    {
        // The inner block ends the stream's life before the project opens the same file.
        std::remove(path.c_str());
        KVBinStream out(path.c_str(), std::ios::out | std::ios::binary);
        KVDataFileWriter writer(dict);
        // One record with no value set is enough, because the load on the pages comes from the
        // number of objects.
        if (writer.begin(out, 1) || writer.writeRecord(out)) return 1;
    }
    KVProject project;
    // The object to analyze, obj1, is number 2 and so symbolic (2 % 3 is not 0); it exists only
    // with at least three objects.
    if (project.Create(path.c_str(), new KVAttributeArray(dict), "obj1")) return 1;
    KVDataBase* data = project.GetDataBase();

    KVTreePreferences record;
    T_KVList<int32_t> chosen(1024, 1024);
    // Runs from the last object down in steps of two: 19999, 19997, down to 1 for 20000 objects,
    // so 10000 are chosen and listed against dictionary order.
    for (int32_t i = objects - 1; i >= 0; i -= 2)
        chosen.push(i);
    // Both pages are given this same record, so the choice must be in it before they are filled.
    record.set(KVTreePreferences::kAttributesToShow, chosen);
    record.set(KVTreePreferences::kShowAttributesDistribution, 1);

    std::printf("bench_display_pages: %d objects\n", objects);
    CPropertySheet sheet(QStringLiteral("Display Tree Options"));
    auto* nodes = new CPreferencesDraw(data, &record, nullptr, nullptr, nullptr);
    auto* alerters = new CPageNodeColors(&project, &record, nullptr, nullptr, nullptr, nullptr, 1);
    sheet.AddPage(nodes);
    sheet.AddPage(alerters);
    auto t = Clock::now();
    sheet.Prepare();
    report("Nodes page filled, half the objects chosen", t);
    t = Clock::now();
    nodes->List()->selectAll();
    report("every object chosen", t);
    t = Clock::now();
    // Pages count from 0 in the order they were added, so 1 is the Alerters page.
    sheet.SetActivePage(1);
    report("Nodes page left, Alerters page filled", t);
    t = Clock::now();
    sheet.PressButton(CPropertySheet::ButtonOK);
    report("OK (both pages applied)", t);
    T_KVList<int32_t> stored(16, 16);
    // Read back from the record after OK, so the printed count shows whether the full selection
    // reached it and not just the list on screen.
    record.get(KVTreePreferences::kAttributesToShow, &stored);
    std::printf("  objects shown stored: %d, peak memory %ld MB\n", stored.getCount(),
                bench::peakMB());
    std::remove(path.c_str());
    return 0;
}
