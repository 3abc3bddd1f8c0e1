// Times the import wizard's pages on large sources, headless: the Order Values dialog over a
// source of a million lines (few and many distinct values), and the objects page of a source
// with 20,000 columns (listing, changing every row, the output page's list).
//   bench_import_wizard [--lines N] [--columns C]
#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "data/KVError.h"
#include "dialogs/import/CConvertAttributes.h"
#include "dialogs/import/CConvertDParameters.h"
#include "dialogs/import/CConvertFLParameters.h"
#include "dialogs/import/CConvertFile.h"
#include "dialogs/import/CConvertOutput.h"
#include "dialogs/import/CConvertType.h"
#include "dialogs/import/CImportWizard.h"
#include "dialogs/import/ImportIds.h"
#include "dialogs/import/ImportSources.h"
#include "import/KVDBImport.h"
#include "platform/CPrompt.h"
#include "platform/CReportListCtrl.h"

namespace {
// Runs f once and returns the wall time in seconds; the steady clock is not moved by changes of
// the system time.
double seconds(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A wizard with its pages, ready to be stepped through without being shown. The errors come before
// the sheet because members are built in order and the sheet takes their address. The pages are
// added in the order the sheet holds them, and Prepare runs once all of them are in.
struct Wizard {
    KVError errors;
    CImportWizard sheet{ImportIds::ImportCaption, &errors};
    Wizard() {
        add(new CConvertType);
        add(new CConvertFile);
        add(new CConvertOdbc);
        add(new CConvertTable);
        add(new CConvertDParameters);
        add(new CConvertFLParameters);
        add(new CConvertAttributes);
        add(new CConvertOutput);
        add(new CConvertProject);
        sheet.Prepare();
    }
    void add(CConvertPage* p) {
        p->SetSheet(&sheet);
        sheet.AddPage(p);
    }
    bool next() { return sheet.PressButton(CPropertySheet::ButtonNext); }
    // Gives null when another page is active, so it is meant to be called right after the press
    // that leads to the objects page.
    CConvertAttributes* objects() {
        return dynamic_cast<CConvertAttributes*>(sheet.GetActivePage());
    }
};
} // namespace

int main(int argc, char** argv) {
    int lines = 1000000, columns = 20000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--lines")) lines = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--columns")) columns = std::atoi(argv[i + 1]);
    }
    // Must be set before the QApplication is built, which picks its platform plugin then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterImportTexts();
    QTemporaryDir dir;
    QString file;
    // Stands in for the user at prompts. file is captured by reference, so the reply holds the
    // path set last: each block below assigns it before its wizard asks. Messages go to stderr, so
    // that a failing source shows up instead of waiting for a click.
    Prompt::SetResponder([&file](const Prompt::Request& r) {
        Prompt::Reply reply;
        if (r.kind == Prompt::Kind::OpenFile) reply.path = file;
        if (r.kind == Prompt::Kind::Message)
            std::fprintf(stderr, "message: %s\n", r.text.toLocal8Bit().constData());
        return reply;
    });

    {
        // The stream lives in a block of its own, so the file is flushed and closed before a
        // wizard reads it.
        file = dir.filePath("long.csv");
        std::ofstream out(file.toStdString());
        out << "id,grade,amount\n";
        for (int i = 0; i < lines; ++i)
            out << i << ",g" << (i * 7919 % 50) << ',' << (i % 1000) * 0.25 << '\n';
    }
    {
        Wizard w;
        // Three presses lead from the first page to the objects page, passing over pages that this
        // kind of source does not need. Only the third is timed, as it reads the objects.
        w.next();
        w.next();
        const double read = seconds([&] { w.next(); });
        KVDBImport* importer = w.sheet.Importer();
        double few = 0, many = 0, shownMany = 0;
        for (const char* name : {"grade", "id"}) {
            T_KVList<int32_t> one;
            // setType takes a list of column indices, so the one column is looked up by name and
            // wrapped in a list. Its type is set before the dialog is built over it.
            one.push(importer->getAttributeArray()->names.find(name));
            importer->setType(one, 1);
            COrderValuesDialog dialog(importer, name, &w.sheet);
            // The handler is called directly, so the time covers filling the dialog but neither
            // its construction nor showing it.
            const double t = seconds([&] { dialog.OnInitDialog(); });
            (std::strcmp(name, "grade") ? many : few) = t;
            // strcmp is nonzero when the names differ, so this branch is for "id", which has a
            // different value on every line. The last row is selected because moving it to the top
            // crosses the whole list; the list must have at least one row.
            if (std::strcmp(name, "grade")) {
                dialog.Values()->item(dialog.Values()->count() - 1)->setSelected(true);
                shownMany = seconds([&] { dialog.Move(ImportIds::MoveTop); });
            }
        }
        std::printf("source of %d lines: objects read %.3f s; Order Values of 50 values %.3f s, "
                    "of %d values %.3f s, moving one of them to the top %.3f s\n",
                    lines, read, few, lines, many, shownMany);
    }
    {
        file = dir.filePath("wide.csv");
        std::ofstream out(file.toStdString());
        for (int c = 0; c < columns; ++c)
            out << (c ? "," : "") << "column" << c;
        out << '\n';
        // The row count stays at 100 whatever --columns is, so the time grows with the columns.
        // The values run from 0 to 96: row 2, column 40 gives 102 % 97 = 5.
        for (int r = 0; r < 100; ++r) {
            for (int c = 0; c < columns; ++c)
                out << (c ? "," : "") << (r * 31 + c) % 97;
            out << '\n';
        }
    }
    {
        Wizard w;
        w.next();
        w.next();
        const double listed = seconds([&] { w.next(); });
        CConvertAttributes* page = w.objects();
        // Selecting comes first because the steps after it are meant to change all the rows. "Yes"
        // then reverses "No", so the second step has real changes to make as well.
        const double selected = seconds([&] { page->List()->selectAll(); });
        const double mined = seconds([&] { page->ApplyMine("No"); });
        const double mineAgain = seconds([&] { page->ApplyMine("Yes"); });
        const double typed = seconds([&] { page->ApplyType(ImportIds::CmdReal); });
        const double output = seconds([&] { w.next(); });
        std::printf("source of %d columns: objects page listed %.3f s; select all %.3f s; "
                    "mine No %.3f s, Yes %.3f s; type Real %.3f s; output page %.3f s\n",
                    columns, listed, selected, mined, mineAgain, typed, output);
    }
    return 0;
}
