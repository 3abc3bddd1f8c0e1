// Times the project document as the user meets it: opening a large project whose tree windows
// were open (each reopened where it was), and saving it after object names were changed, which
// rewrites the data file beside the project file.
//   bench_document [--records N] [--trees T] [--runs R]
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchHelpers.h"
#include "ProjectData.h"
#include "app/CMainFrame.h"
#include "app/CVorelApp.h"
#include "app/CVorelDoc.h"
#include "data/KVAttributeArray.h"
#include "data/KVBinStream.h"
#include "data/KVDataBase.h"
#include "data/KVDataFile.h"
#include "data/KVIndPreferences.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndTree.h"
#include "platform/CDocTemplate.h"
#include "platform/CProfileFile.h"
#include "platform/CProjectWindowView.h"
#include "platform/CPrompt.h"
#include "platform/CView.h"
#include "project/KVProject.h"
#include "project/KVWindowLayouts.h"

namespace {
using bench::kReal;
using bench::kSymbolic;

// A tree window of the smallest kind: it keeps its place and shows the tree's name.
class BenchTreeView : public CProjectWindowView {
public:
    // The label is a child of the view, so Qt deletes it together with the view.
    BenchTreeView(CProjectDocument* doc, KVIndTree* tree) : CProjectWindowView(doc) {
        new QLabel(QString::fromLatin1(tree->getName()), this);
    }
};

} // namespace

int main(int argc, char** argv) {
    int records = 1000000, trees = 5, runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--records")) records = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--trees")) trees = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
    }
    // Set before QApplication is constructed, since Qt picks its platform there; it replaces any
    // value from the environment, so no windows reach the screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QTemporaryDir profile;
    // Settings go to a temporary folder that is deleted with the profile object, so a run neither
    // depends on the user's settings nor changes them. It has to be set before InitInstance.
    CProfileFile::SetApplicationPath(profile.filePath(QStringLiteral("vorel.ini")));
    // Answers every prompt with a default reply, since nobody is there to close a message box and
    // the timing would wait on it.
    Prompt::SetResponder([](const Prompt::Request&) { return Prompt::Reply{}; });
    CVorelApp app;
    if (!app.InitInstance({QStringLiteral("-quiet")})) return 1;
    // Called for each tree window, both when NewTree builds a tree and when a project is reopened.
    // The view goes into a frame and the frame into the main window's work area before the layout
    // is attached. The lambda holds app by reference, which works because app lives until main
    // ends.
    CWindowFactories::Registered().tree = [&app](CProjectDocument& doc,
                                                 KVIndTree* tree) -> CProjectWindow* {
        auto* view = new BenchTreeView(&doc, tree);
        auto* frame = new CMDIChildFrame(&doc, view);
        app.MainFrame()->WorkArea()->addSubWindow(frame);
        frame->show();
        // The layout is tied to the tree's name, so a reopened tree can find the place it had.
        doc.AttachWindowLayout(WindowKind::Tree, view, tree->getName());
        return view;
    };

    const std::string base = "/tmp/bench_document_" + std::to_string(getpid());
    const std::string data = base + ".vrd", path = base + ".vrp";
    auto t = std::chrono::steady_clock::now();
    if (!bench::writeProjectData(data, bench::projectDictionary(), records)) return 1;
    std::printf("data file: %d records x %d objects in %.2f s\n", records, kSymbolic + kReal + 1,
                bench::seconds(t));

    // Stands in for the import dialog: it gives the new document its dictionary, the data file,
    // the object to analyze and no request to build, and returns true as if the user had accepted.
    // It must be set before the empty path below asks for a new document.
    CVorelDoc::Hooks().importWizard = [&data](CProjectDocument& doc, QString* file, QString* name,
                                              int* build) {
        doc.SetDictionary(new KVAttributeArray(bench::projectDictionary()));
        *file = QString::fromStdString(data);
        *name = QStringLiteral("class");
        *build = 0;
        return true;
    };
    t = std::chrono::steady_clock::now();
    auto* doc = qobject_cast<CVorelDoc*>(app.DocTemplate()->OpenDocumentFile(QString()));
    if (!doc) return 1;
    std::printf("new project (engine start): %.2f s\n", bench::seconds(t));
    t = std::chrono::steady_clock::now();
    for (int i = 0; i < trees; ++i) {
        // Each tree gets its own depth limit, set before it is built: 3, 4, 5, 6 and 7 for five
        // trees.
        doc->GetProject()->GetSetup(0)->set(KVIndPreferences::kMaxDepth, int32_t(3 + i));
        if (!doc->NewTree(0)) return 1;
    }
    std::printf("built %d trees with their windows: %.2f s\n", trees, bench::seconds(t));
    doc->OnCloseDocument();
    // Handles the events left by closing now, so they do not fall into the first timed opening.
    QCoreApplication::processEvents();

    std::vector<double> open, save;
    for (int run = 0; run < runs; ++run) {
        t = std::chrono::steady_clock::now();
        doc = qobject_cast<CVorelDoc*>(app.OpenDocumentFile(QString::fromStdString(path)));
        // A run counts only if all the trees came back and each has its window; otherwise the time
        // would be that of a smaller job.
        if (!doc || doc->GetProject()->GetTreeCount() != trees ||
            doc->Windows().OpenWindows(WindowKind::Tree).size() != size_t(trees))
            return 1;
        open.push_back(bench::seconds(t));
        KVAttributeArray& dict = doc->GetProject()->GetDataBase()->attributeArray;
        // The name differs in each run because the previous one was saved with the project:
        // writing the same name again would leave nothing changed to save.
        const std::string renamed = "renamed" + std::to_string(run);
        dict.names.replaceIndex(renamed.c_str(), 0);
        dict.labels.replaceIndex(renamed.c_str(), 0);
        // The dictionary was edited directly, so the document has to be told before it saves. This
        // happens before the clock restarts, which leaves only the saving in the second figure.
        doc->OnNamesChanged(nullptr);
        t = std::chrono::steady_clock::now();
        if (!doc->OnSaveDocument(doc->GetPathName())) return 1;
        save.push_back(bench::seconds(t));
        // The pointer is not used after this; the next run opens the project from disk again and
        // assigns a new one.
        doc->OnCloseDocument();
        QCoreApplication::processEvents();
    }
    // The median keeps one slow run, such as a first one with cold caches, from shifting the
    // figure.
    std::printf("open with %d tree windows, median of %d: %.3f s\n", trees, runs,
                bench::median(open));
    std::printf("save with names changed (data file rewritten), median of %d: %.3f s\n", runs,
                bench::median(save));
    std::printf("peak memory: %ld MB\n", bench::peakMB());
    const std::string folder = "/tmp/";
    // Saving may leave backups of both files beside them under these names; remove simply fails
    // for one that does not exist.
    for (const std::string& f :
         {path, data, folder + "backup of bench_document_" + std::to_string(getpid()) + ".vrp",
          folder + "backup of bench_document_" + std::to_string(getpid()) + ".vrd"})
        std::remove(f.c_str());
    return 0;
}
