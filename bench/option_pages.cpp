// Times the building-option pages over a wide data base: filling the Objects and Priority
// pages, changing every object at once, sorting, moving every object and applying.
//   bench_option_pages [--objects N]
#include <QApplication>
#include <QItemSelectionModel>
#include <QListWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "BenchHelpers.h"
#include "data/KVIndPreferences.h"
#include "dialogs/options/BuildingOptionsEdit.h"
#include "dialogs/options/CPreferencesAttributes.h"
#include "dialogs/options/CPreferencesControl.h"
#include "dialogs/options/CPreferencesSortedAttr.h"
#include "platform/CPropertySheet.h"
#include "platform/CReportListCtrl.h"

namespace {
using Clock = std::chrono::steady_clock;

// Prints the time since the given start. Callers reset t before each step, so the printing itself
// is not counted.
void report(const char* step, Clock::time_point since) {
    std::printf("  %-40s %8.3f s\n", step, bench::seconds(since));
}

} // namespace

int main(int argc, char** argv) {
    // A platform chosen by the user is kept; the default must be in place before the QApplication
    // is built.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int objects = 20000;
    for (int i = 1; i + 1 < argc; i += 2)
        if (!std::strcmp(argv[i], "--objects")) objects = std::atoi(argv[i + 1]);

    T_KVList<int32_t> ids(1024, 1024);
    std::vector<OptionObject> infos;
    for (int32_t i = 0; i < objects; ++i) {
        // Ids and infos are filled in step, so object i is described by infos[i]: 4 is "obj2" and
        // 5 is "OBJ2".
        ids.push(i);
        // Names equal ignoring case come in pairs, as imported columns often do.
        infos.push_back({(i % 2 ? "OBJ" : "obj") + std::to_string(i / 2), i % 3 == 0 ? 3 : 0});
    }
    KVIndPreferences record(&ids);
    // The last object is the concept, index 19999 by default, so there must be at least one
    // object.
    record.set(KVIndPreferences::kConcept, objects - 1);
    // The pages share this one edit state, so what one page changes the next one sees.
    auto edit = std::make_shared<BuildingOptionsEdit>(&record, infos);

    std::printf("bench_option_pages: %d objects\n", objects);
    CPropertySheet sheet(QStringLiteral("Building Options"));
    auto* control = new CPreferencesControl(nullptr, edit);
    auto* page = new CPreferencesAttributes(nullptr, edit);
    auto* priority = new CPreferencesSortedAttr(nullptr, edit);
    // The order of adding gives the page numbers used below: 1 is the Objects page and 2 the
    // Priority page.
    sheet.AddPage(control);
    sheet.AddPage(page);
    sheet.AddPage(priority);
    sheet.Prepare();

    auto t = Clock::now();
    sheet.SetActivePage(1);
    report("Objects page filled", t);
    t = Clock::now();
    page->List()->selectAll();
    report("every row selected", t);
    t = Clock::now();
    page->OnMineChosen(1);
    report("\"Mine\" set to \"No\" on every row", t);
    t = Clock::now();
    page->List()->OnColumnClick(0);
    report("rows sorted by name", t);
    t = Clock::now();
    // One call both leaves the old page and fills the new one, so the two costs cannot be told
    // apart here.
    sheet.SetActivePage(2);
    report("Objects page left, Priority page filled", t);
    t = Clock::now();
    priority->AvailableList()->selectAll();
    priority->OnAdd();
    report("every object added to the priority", t);
    t = Clock::now();
    {
        QListWidget* list = priority->PriorityList();
        QItemSelection every;
        // Taking rows 0, 2, 4 and so on gives a selection of many separate pieces instead of one
        // block. It is gathered first and applied in one call, so the list reports one change of
        // selection, not thousands. Building it counts towards the move.
        for (int i = 0; i < list->count(); i += 2)
            every.select(list->model()->index(i, 0), list->model()->index(i, 0));
        list->selectionModel()->select(every, QItemSelectionModel::ClearAndSelect);
    }
    priority->OnUp();
    report("half the objects moved up", t);
    t = Clock::now();
    // Nothing is selected anew: this step relies on the moved rows still being selected.
    priority->OnRemove();
    report("half the objects removed", t);
    t = Clock::now();
    sheet.PressButton(CPropertySheet::ButtonOK);
    report("OK (every page applied)", t);
    T_KVList<int32_t> sorted(16, 16);
    // Read back from the record itself, not from the pages, so the count shows what OK really
    // stored.
    record.get(KVIndPreferences::kSortedAttributes, &sorted);
    std::printf("  priority objects stored: %d, peak memory %ld MB\n", sorted.getCount(),
                bench::peakMB());
    return 0;
}
