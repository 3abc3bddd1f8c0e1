/*
 * Starts the program, routes its application-level commands and takes it down again. InitInstance
 * loads the language, reads the command line, builds the document template and main frame,
 * installs the services other windows call, and opens a file given at start. Later opens from the
 * menu or the recent list pass through OpenDocumentFile, where RouteFor picks a route by
 * extension. The Qt event filter feeds the splash test, and the event dispatcher drives the idle
 * loop that refreshes command states.
 */
#include "app/CVorelApp.h"

#include "windows/tree/CGrFrame.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLibrary>
#include <QPrinter>

#include "app/CAboutDlg.h"
#include "app/CMainFrame.h"
#include "app/CVorelCommandLineInfo.h"
#include "app/CVorelDoc.h"
#include "app/CVorelView.h"
#include "app/CWindowPlacementRecord.h"
#include "app/LanguageBinders.h"
#include "data/KVMessageTables.h"
#include "platform/Bitmaps.h"
#include "platform/BuiltinResources.h"
#include "platform/CDocTemplate.h"
#include "platform/CDocument.h"
#include "platform/CProfileSection.h"
#include "platform/CPrompt.h"
#include "platform/CShellServices.h"
#include "platform/CStartupSplash.h"
#include "platform/CView.h"
#include "platform/CommandIds.h"
#include "platform/DataText.h"
#include "platform/KVSysPrintDialog.h"
#include "platform/VorelFlags.h"
#include "platform/VorelResources.h"
#include "util/CHourglass.h"
#include "util/KVStrList.h"

#include <dlfcn.h>

namespace {
CVorelApp* gApp = nullptr;

struct DocumentType {
    CDocTemplate::DocumentFactory document;
    CDocTemplate::ViewFactory view;
    CDocTemplate::FrameFactory frame;
};
// The static is built on first use, so RegisterDocumentType can replace the factories at any time
// before start-up. InitInstance copies them into the template once; a later registration does not
// reach a template already made.
DocumentType& documentType() {
    static DocumentType t{
        []() -> CDocument* { return new CVorelDoc; },
        [](CDocument* d) -> CView* { return new CVorelView(qobject_cast<CVorelDoc*>(d)); },
        [](CDocument* d, CView* v) -> CMDIChildFrame* { return new CChildFrame(d, v); }};
    return t;
}

// The program's side of the services the dialogs and windows use.
class AppServices : public CShellServices {
public:
    explicit AppServices(CVorelApp* app) : m_app(app) {}
    QWidget* OwnerWindow() override { return m_app->MainFrame(); }
    bool RouteCommand(int id) override { return m_app->RouteCommand(id); }
    bool UpdateCommand(int id, CCmdUI* ui) override {
        CMainFrame* frame = m_app->MainFrame();
        // The answer is false while no main frame exists and when ui is null.
        return frame && ui && frame->OnCmdMsg(id, ui);
    }
    // There is no context help: every topic opens the contents.
    void ShowHelp(unsigned) override { m_app->RouteCommand(Cmd::Help); }

private:
    CVorelApp* m_app;
};
} // namespace

CVorelApp::CVorelApp() {
    gApp = this;
    InitResources();
    RegisterShellResources();
    VorelRes::InstallLibraryHook();
    CHourglass::setHooks([](void*) { QApplication::setOverrideCursor(Qt::WaitCursor); },
                         [](void*) { QApplication::restoreOverrideCursor(); });
    OnCommand(Cmd::FileNew, [this] { OnFileNew(); });
    OnCommand(Cmd::FileOpen, [this] { OnFileOpen(); });
    OnCommand(Cmd::FilePrintSetup, [this] { OnFilePrintSetup(); });
    OnCommand(Cmd::AppAbout, [this] { OnAppAbout(); });
    OnCommand(Cmd::AppExit, [this] {
        if (m_pMainWnd) m_pMainWnd->close();
    });
    OnCommandRange(
        Cmd::FileMruFirst, Cmd::FileMruLast,
        [this](int id) {
            const int index = id - Cmd::FileMruFirst;
            // The id range can be wider than the list. With two files, the third id gives index 2,
            // which is not below 2, so the command is disabled below and ignored here.
            if (index >= m_recent.Files().size()) return;
            // A copy is taken because the list may change through onPathRecorded while the file
            // opens.
            const QString path = m_recent.Files()[index];
            // An entry is dropped when the open failed and the file is gone. A file that still
            // exists but could not be opened keeps its place.
            if (!OpenDocumentFile(path) && !QFileInfo::exists(path)) {
                m_recent.Remove(index);
                m_recent.WriteList();
                if (m_pMainWnd) m_pMainWnd->UpdateRecentFiles();
            }
        },
        [this](CCmdUI& ui) { ui.Enable(ui.Id() - Cmd::FileMruFirst < m_recent.Files().size()); });
}

// Documents close first, while the frame, services and template they may use still exist. The
// start-folder callback captures this object and is withdrawn next, then the services, and the
// frame and template go last.
CVorelApp::~CVorelApp() {
    if (qApp) qApp->removeEventFilter(this);
    CloseAllDocuments();
    Prompt::SetStartFolder(nullptr);
    // Services that something else installed in the meantime are left in place.
    if (m_services && Shell::Services() == m_services.get()) Shell::SetServices(nullptr);
    delete m_pMainWnd;
    m_template.reset();
    if (gApp == this) gApp = nullptr;
}

CVorelApp* CVorelApp::Instance() {
    return gApp;
}

// Hands one module to three users: the resource texts, the data library's messages and the
// language binders. A bad path, an invalid code or a failed load returns false before anything has
// been switched over. A library without the resource symbol still returns true; its table is then
// just not set.
bool CVorelApp::LoadLanguageLibrary(const QString& path, const QString& code) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !IsValidLanguageCode(code)) return false;
    auto* lib = new QLibrary(path, this); // deleting it does not unload it
    if (!lib->load()) {
        delete lib;
        return false;
    }
    m_language = lib;
    // The code is part of the symbol's name, so a library must export its table under the code it
    // is loaded with.
    const QByteArray symbol = QByteArray(kLanguageResourceSymbol) + code.toLatin1();
    if (auto* table = reinterpret_cast<const VorelResource*>(lib->resolve(symbol.constData())))
        VorelRes::SetLanguageTable(table);
    // The data library's message tables and the engine's texts come from the same module.
    if (void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD)) {
        // RTLD_NOLOAD gives a handle only to a module already in the process, so this is a second
        // reference to the library loaded above and not a second load.
        INDSetMessagesDLL(handle, code.toLatin1().constData());
        dlclose(handle); // the QLibrary keeps its own reference
    }
    RunLanguageBinders(*lib, code);
    return true;
}

QPrinter* CVorelApp::Printer() {
    // Made on first request and then kept, so the settings chosen in the print setup dialog stay
    // with the printer object for later callers.
    if (!m_printer) m_printer = std::make_unique<QPrinter>();
    return m_printer.get();
}

void CVorelApp::RegisterDocumentType(std::function<CDocument*()> document,
                                     std::function<CView*(CDocument*)> view,
                                     std::function<CMDIChildFrame*(CDocument*, CView*)> frame) {
    documentType() = DocumentType{std::move(document), std::move(view), std::move(frame)};
}

bool CVorelApp::RouteCommand(int id) {
    return m_pMainWnd ? m_pMainWnd->RouteCommand(id) : false;
}

void CVorelApp::SetUpApplication() {
    QApplication::setApplicationName(QStringLiteral("Orevane"));
    QApplication::setQuitOnLastWindowClosed(true);
    QGuiApplication::setDesktopFileName(QStringLiteral("orevane"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vorel/orevane.svg")));
}

// Returns false when the frame cannot be created or when a file named at start does not open. The
// language comes first so that what is built afterwards can use its texts. The file comes last,
// once the frame, services, recent-file callback and event hooks are in place.
bool CVorelApp::InitInstance(const QStringList& arguments) {
    // Language: the library's texts stand in for the built-in ones when it loads.
    const QString code = GetLanguage();
    const QString library = GetLanguageLibraryPath(code);
    if (!library.isEmpty()) LoadLanguageLibrary(library, code);

    m_helpPath = GetHelpFilePath(code);

    CVorelCommandLineInfo cmdInfo;
    cmdInfo.ParseCommandLine(arguments);
    gShowSplash = cmdInfo.m_bShowSplash ? 1 : 0;

    m_recent.ReadList();

    m_template = std::make_unique<CDocTemplate>(Res::ProjectType, documentType().document,
                                                documentType().view, documentType().frame);

    auto* frame = new CMainFrame;
    if (!frame->OnCreate()) {
        // m_pMainWnd is still null here, so the destructor does not delete this frame a second
        // time.
        delete frame;
        return false;
    }
    m_pMainWnd = frame;
    Prompt::SetOwner(frame);
    // File dialogs open in the open project's folder.
    Prompt::SetStartFolder([this]() -> QString {
        // The first document with a path decides the folder; if all are unsaved or none is open,
        // the result is empty.
        if (m_template)
            for (CDocument* d : m_template->Documents())
                if (!d->GetPathName().isEmpty()) return QFileInfo(d->GetPathName()).absolutePath();
        return QString();
    });
    m_services = std::make_unique<AppServices>(this);
    Shell::SetServices(m_services.get());
    frame->RemoveMenuItem(Res::ProjectType, Cmd::CopyTreePicture);
    frame->LoadBarState();
    m_template->SetWorkArea(frame->WorkArea());
    CGrFrame::Register(frame->WorkArea());
    m_template->onPathRecorded = [this](const QString& path) {
        m_recent.Add(path);
        m_recent.WriteList();
        if (m_pMainWnd) m_pMainWnd->UpdateRecentFiles();
    };
    frame->UpdateRecentFiles();

    if (qApp) {
        // A filter on the application object sees events before their target does, which is how
        // keys and mouse clicks reach the splash test whatever window they are meant for.
        qApp->installEventFilter(this);
        // aboutToBlock is emitted just before the event loop waits for new events, which makes it
        // the moment for idle work.
        if (auto* dispatcher = QAbstractEventDispatcher::instance())
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CVorelApp::RunIdle);
    }

    CWindowPlacementRecord placement;
    if (placement.Read(QStringLiteral("MainPlacement")) == 0)
        placement.Apply(frame);
    else
        frame->show();
    CStartupSplash::ShowSplash(frame);
    frame->update();

    // Without a file nothing is opened and no wizard starts.
    if (!cmdInfo.m_strFileName.isEmpty() && !OpenDocumentFile(cmdInfo.m_strFileName)) return false;

    // The switch is meant for the file opened at start. Left set, it would start the wizard on a
    // project opened later.
    gSwitchWizardNP = 0;
    return true;
}

bool CVorelApp::eventFilter(QObject* target, QEvent* event) {
    return PreTranslateMessage(target, event);
}

bool CVorelApp::PreTranslateMessage(QObject* target, QEvent* event) {
    return CStartupSplash::PreTranslateAppMessage(target, event);
}

// Counts 0 to 999 ask for another call and count 1000 ends the round, because baseMore is false
// there. One round is therefore 1001 calls, of which the one with count 0 refreshes the command
// states.
bool CVorelApp::OnIdle(long count) {
    const bool baseMore = count < 1;
    if (count == 0 && m_pMainWnd) m_pMainWnd->UpdateCommandUI();
    return count != 1000 ? true : baseMore;
}

void CVorelApp::RunIdle() {
    // An idle step that runs its own event loop would bring aboutToBlock back here, so a nested
    // round is refused.
    if (m_inIdle) return;
    m_inIdle = true;
    for (long count = 0; OnIdle(count); ++count) {
    }
    m_inIdle = false;
}

// For "C:\data\Loan.VRD" the normal form is "C:/data/Loan.VRD", the extension "VRD" matches in any
// case, and the project path becomes "C:/data/Loan.vrp". The extension is sought in the last path
// part, so a dot in a folder name does not count. For the other routes projectPath is left
// untouched.
CVorelApp::OpenRoute CVorelApp::RouteFor(const QString& path, QString* projectPath) {
    const QString normal = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString name = normal.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1);
    auto is = [&ext](const char* e) {
        return ext.compare(QLatin1String(e), Qt::CaseInsensitive) == 0;
    };
    if (is("vrd")) {
        if (projectPath)
            *projectPath = normal.left(normal.size() - ext.size()) + QStringLiteral("vrp");
        return OpenRoute::DataFile;
    }
    if (is("txt") || is("csv") || is("asc")) return OpenRoute::TextFile;
    return OpenRoute::Standard;
}

CDocument* CVorelApp::OpenDocumentFile(const QString& path) {
    if (!m_template) return nullptr;
    QString project;
    switch (RouteFor(path, &project)) {
    case OpenRoute::DataFile:
        // The switch concerns the import of a text file, so the other routes clear it before
        // opening. The text route clears it after OnOpenDocument, which may still need it.
        gSwitchDS = 0;
        return m_template->OpenDocumentFile(project);
    case OpenRoute::TextFile: {
        CStartupSplash::HideSplash();
        CDocument* doc = m_template->CreateNewDocument();
        CMDIChildFrame* frame = nullptr;
        if (doc) {
            // Automatic deletion is off while the frame is made, so that a frame that fails and
            // closes does not take the document with it. The branch below then deletes it once.
            const bool autoDelete = doc->m_bAutoDelete;
            doc->m_bAutoDelete = false;
            frame = m_template->CreateNewFrame(doc);
            doc->m_bAutoDelete = autoDelete;
        }
        if (!doc || !frame) {
            Prompt::MessageBoxId(Ids::FailedEmptyDocument);
            delete doc;
            return nullptr;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool ok = doc->OnOpenDocument(path);
        QApplication::restoreOverrideCursor();
        gSwitchDS = 0;
        if (!ok) {
            // The document has a frame by now, so it is closed through its own close path instead
            // of being deleted directly.
            doc->OnCloseDocument();
            return nullptr;
        }
        m_template->InitialUpdateFrame(frame, doc, true);
        return doc;
    }
    case OpenRoute::Standard:
        break;
    }
    gSwitchDS = 0;
    return m_template->OpenDocumentFile(path);
}

void CVorelApp::CloseAllDocuments() {
    if (m_template) m_template->CloseAllDocuments();
}

void CVorelApp::OnFileNew() {
    // An empty path asks the template for a new document.
    if (m_template) m_template->OpenDocumentFile(QString());
}

void CVorelApp::OnFileOpen() {
    if (!m_template) return;
    // The document's filter name and extension, then every file.
    const QString filter = Prompt::FileFilterToQt(
        m_template->GetDocString(3) + QStringLiteral("|*") + m_template->GetDocString(4) +
        QLatin1Char('|') + VorelRes::String(Ids::AllFilesFilter) + QStringLiteral("|*.*||"));
    const QString path = Prompt::GetOpenFileName(QStringLiteral("Open"), filter);
    if (!path.isEmpty()) OpenDocumentFile(path);
}

void CVorelApp::OnFilePrintSetup() {
    KVSysPrintDialog dlg(true, 0, m_pMainWnd, Printer());
    dlg.Run();
}

void CVorelApp::OnAppAbout() {
    CAboutDlg dlg(m_pMainWnd);
    dlg.DoModal();
}
