// Times the project's windows over large data: the records window's first paint and a jump to
// its last record over 1,000,000 records (read on demand, never all at once), the objects
// window filled with 10,000 objects, and the project printout of 2,000 objects printed to PDF
// (the whole description is written again for every page).
//   bench_windows [--records N] [--objects N] [--printed N]
#include <unistd.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchHelpers.h"
#include "ProjectData.h"
#include "data/KVDataBase.h"
#include "data/KVError.h"
#include "platform/CPrintJob.h"
#include "platform/CPrompt.h"
#include "platform/CReportListCtrl.h"
#include "util/KVStrList.h"
#include "util/winpcostream.h"
#include "windows/project/CAttributeRows.h"
#include "windows/project/CProjectPrintout.h"
#include "windows/records/CRecordModel.h"

namespace {

// The types go round 0 to 3, so that the symbolic and the ranged objects are mixed. A symbolic
// object gets 12 value names, another the two ends of a range: object 3, if ranged, runs from -30
// to 30.5.
KVAttributeArray wideDictionary(int objects) {
    KVAttributeArray dict;
    for (int i = 0; i < objects; ++i) {
        const std::string name = "object" + std::to_string(i);
        const int32_t type = i % 4;
        const int32_t a = dict.addObject(name.c_str(), ("Label of " + name).c_str(), type);
        if (KVIsSymbolicType(type)) {
            for (int v = 0; v < 12; ++v)
                dict.valueNames[a]->add(("value" + std::to_string(v)).c_str());
        } else {
            dict.ranges[a]->push(-10.0 * i);
            dict.ranges[a]->push(10.0 * i + 0.5);
        }
    }
    return dict;
}

// The printout's objects alone, as the printing loop runs it.
struct ObjectsPrint : CPrintClient {
    // Borrowed: it must be set before printing and stay alive until printing ends.
    const KVAttributeArray* dict;
    // Made when printing begins and kept from page to page, so that ReplayPage can draw on what
    // earlier pages left; released when printing ends.
    std::unique_ptr<CPrintoutStreams> streams;
    int pages = 0;
    void OnBeginPrinting(CPrintInfo& info) override {
        streams = std::make_unique<CPrintoutStreams>(info, "Arial", 12);
    }
    void OnPrepareDC(CPrintInfo& info) override { streams->PrepareDC(info); }
    void OnPrint(CPrintInfo& info) override {
        streams->BeginPage(info, nullptr);
        // PrintObjectsOf is given no page number, so a page that cannot be replayed has the whole
        // description written again.
        if (!streams->ReplayPage()) CProjectPrintout::PrintObjectsOf(*dict, streams->Out());
        streams->EndPage();
        // Counts the pages really printed, by which main divides the time.
        ++pages;
    }
    void OnEndPrinting(CPrintInfo&) override { streams.reset(); }
};

} // namespace

int main(int argc, char** argv) {
    int records = 1000000, objects = 10000, printed = 2000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--records")) records = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--objects")) objects = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--printed")) printed = std::atoi(argv[i + 1]);
    }
    // Has to come before QApplication, which picks the platform. It also replaces one set in the
    // environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    // Prompts get a default reply, so that none waits for a user during the run.
    Prompt::SetResponder([](const Prompt::Request&) { return Prompt::Reply{}; });
    QTemporaryDir dir;

    {
        const std::string file = dir.filePath(QStringLiteral("records.vrd")).toStdString();
        const KVAttributeArray dict = bench::projectDictionary();
        auto start = std::chrono::steady_clock::now();
        if (!bench::writeProjectData(file, dict, records)) return 1;
        std::printf("data file of %d records written in %.2f s\n", records, bench::seconds(start));
        KVError errors;
        KVDataBase base(&errors);
        if (base.create(dict, file.c_str()) != 0) return 1;
        // The clock starts before the model is made, so the first paint includes its construction
        // and the blocks it reads.
        start = std::chrono::steady_clock::now();
        CRecordModel model(&base, &errors);
        QTableView view;
        view.resize(900, 600);
        view.setModel(&model);
        view.show();
        // grab() renders the view at once, so the painting falls within the time without an event
        // loop.
        view.grab();
        std::printf("records window, first paint: %.1f ms (%d blocks of %d records read)\n",
                    bench::seconds(start) * 1000, model.BlocksRead(), CRecordModel::kBlock);
        start = std::chrono::steady_clock::now();
        view.scrollToBottom();
        view.grab();
        // The block count runs on from the first paint; the difference between the two figures is
        // what the jump itself read.
        std::printf("records window, jump to the last record: %.1f ms (%d blocks read in all)\n",
                    bench::seconds(start) * 1000, model.BlocksRead());
        std::printf("peak memory %ld MB\n", bench::peakMB());
    }

    {
        const KVAttributeArray dict = wideDictionary(objects);
        auto start = std::chrono::steady_clock::now();
        CReportListCtrl list;
        KVStrList titles;
        titles.set("Code", "Label", "Type", "Range", nullptr);
        list.SetColumns(&titles);
        // With updates off, adding a row does not bring a repaint; the one at the end is timed
        // through grab().
        list.setUpdatesEnabled(false);
        for (int32_t i = 0; i < dict.getCount(); ++i)
            list.AddRow(new QStringList(CAttributeRows::RowTexts(dict, i)));
        list.setUpdatesEnabled(true);
        list.resize(900, 600);
        list.show();
        list.grab();
        std::printf("objects window filled with %d objects and painted: %.1f ms\n", objects,
                    bench::seconds(start) * 1000);
    }

    // A quarter, a half and the whole: 500, 1,000 and 2,000 objects by default. Comparing the time
    // a page at these sizes shows whether a page gets dearer as the description grows.
    for (int n : {printed / 4, printed / 2, printed}) {
        const KVAttributeArray dict = wideDictionary(n);
        // The same file serves all three rounds, and it is set before Print() so that the job goes
        // to the PDF.
        const QString pdf = dir.filePath(QStringLiteral("printout.pdf"));
        PrintJob::SetOutputFile(pdf);
        ObjectsPrint job;
        job.dict = &dict;
        const auto start = std::chrono::steady_clock::now();
        PrintJob::Print(job);
        const double s = bench::seconds(start);
        // A job that printed no page shows 0.0 instead of dividing by zero.
        std::printf("printout of %d objects to PDF: %d pages in %.2f s (%.1f ms a page)\n", n,
                    job.pages, s, job.pages ? s * 1000 / job.pages : 0.0);
    }
    return 0;
}
