// A program with the project document, a data file of its own and the wizards answered in code,
// for the document's tests.
#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QThreadPool>
#include <QVBoxLayout>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "app/CMainFrame.h"
#include "app/CVorelApp.h"
#include "app/CVorelDoc.h"
#include "data/KVAttributeArray.h"
#include "data/KVBinStream.h"
#include "engine/KVIndTree.h"
#include "platform/CDocTemplate.h"
#include "platform/CProjectWindowView.h"
#include "platform/CSafeFileWriter.h"
#include "platform/CView.h"
#include "project/KVProject.h"
#include "tests/project/ProjectFixture.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TestPrompt.h"

namespace doctest {

using kvproject::columns;
using kvproject::readFile;
using kvproject::testDir;
using kvproject::writeFile;

inline std::string treeBytes(KVIndTree* tree) {
    std::ostringstream s;
    KVBinStream out(static_cast<std::ostream*>(&s));
    tree->setBinStream(&out);
    tree->write(0);
    tree->setBinStream(nullptr);
    return s.str();
}

// A tree window as its family will make one: a view in a frame of the work area.
class TestTreeView : public CProjectWindowView {
public:
    TestTreeView(CProjectDocument* doc, KVIndTree* tree) : CProjectWindowView(doc), tree(tree) {
        auto* layout = new QVBoxLayout(this);
        if (tree) layout->addWidget(new QLabel(QString::fromLatin1(tree->getName()), this));
    }
    int32_t TextPaneHeight() const override { return pane; }
    void SetTextPaneHeight(int32_t h) override { pane = h; }
    KVIndTree* ShownTree() const override { return tree; }
    KVIndTree* tree;
    int32_t pane = 40;
};

// Registers tree windows of the test's own in the main window's work area.
inline void registerTreeWindows(CVorelApp& app) {
    CWindowFactories::Registered().tree = [&app](CProjectDocument& doc,
                                                 KVIndTree* tree) -> CProjectWindow* {
        auto* view = new TestTreeView(&doc, tree);
        auto* frame = new CMDIChildFrame(&doc, view);
        frame->setWindowTitle(QString::fromLatin1(tree->getName()));
        app.MainFrame()->WorkArea()->addSubWindow(frame);
        frame->setGeometry(300, 20, 320, 220);
        frame->show();
        doc.AttachWindowLayout(WindowKind::Tree, view, tree->getName());
        return view;
    };
}

// Runs `work` in a forked copy of this process; the copy's wait status (its exit status is what
// `work` answered).
inline int inForkedCopy(const std::function<int()>& work) {
    // The copy has no thread but this one: the drawing's pool must not think it has any.
    QThreadPool::globalInstance()->waitForDone();
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) ::_exit(work());
    int status = 0;
    return ::waitpid(child, &status, 0) == child ? status : -1;
}

// Runs `work` in a forked copy killed at the writer's step `stop` (from 1); the copy's wait
// status (its exit status is 0 when `work` answered true).
inline int killedAtStep(int stop, const std::function<bool()>& work) {
    return inForkedCopy([stop, &work] {
        int steps = 0;
        CSafeFileWriter::StepHook() = [&steps, stop](const char*) {
            if (++steps == stop) ::raise(SIGKILL);
        };
        return work() ? 0 : 1;
    });
}

// Saves the document in a forked copy killed at the save's step `stop`.
inline int saveKilledAtStep(CVorelDoc* doc, int stop) {
    return killedAtStep(stop, [doc] { return doc->OnSaveDocument(doc->GetPathName()); });
}

struct DocumentTest : ::testing::Test {
    std::string dir;
    std::unique_ptr<PromptLog> prompts;
    std::unique_ptr<CVorelApp> app;

    void SetUp() override {
        dir = testDir();
        prompts = std::make_unique<PromptLog>();
        CVorelDoc::Hooks() = {};
        CWindowFactories::Registered() = {};
        app = std::make_unique<CVorelApp>();
        ASSERT_TRUE(app->InitInstance({"-quiet"}));
        app->MainFrame()->resize(900, 640);
    }
    void TearDown() override {
        app->CloseAllDocuments();
        app.reset();
        CVorelDoc::Hooks() = {};
        CWindowFactories::Registered() = {};
        prompts.reset();
    }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    std::string writeData(const std::string& name) {
        auto c = columns();
        const std::string p = path(name);
        EXPECT_TRUE(kvtest::writeDataFile(p, kvtest::makeDictionary(c), c));
        return p;
    }

    // The New Project wizard as it will be: a data file written, its dictionary handed over.
    void answerWizard(const std::string& dataFile, const char* conceptName = "class") {
        const QString data = QString::fromStdString(dataFile);
        const QString target = QString::fromLatin1(conceptName);
        CVorelDoc::Hooks().importWizard = [data, target](CProjectDocument& doc, QString* file,
                                                         QString* name, int* build) {
            auto c = columns();
            doc.SetDictionary(new KVAttributeArray(kvtest::makeDictionary(c)));
            *file = data;
            *name = target;
            *build = 0;
            return true;
        };
    }

    CVorelDoc* newProject(const std::string& dataName = "sales.vrd") {
        answerWizard(writeData(dataName));
        return qobject_cast<CVorelDoc*>(app->DocTemplate()->OpenDocumentFile(QString()));
    }

    CVorelDoc* open(const std::string& file) {
        return qobject_cast<CVorelDoc*>(app->OpenDocumentFile(QString::fromStdString(file)));
    }

    size_t documents() const { return app->DocTemplate()->Documents().size(); }

    // A project file as a fresh project model reads it; null when it does not read.
    static std::unique_ptr<KVProject> load(const std::string& file) {
        auto project = std::make_unique<KVProject>();
        if (project->Load(file.c_str(), nullptr) != 0) return nullptr;
        return project;
    }
};

} // namespace doctest
