/*
 * Holds one open project and carries it through its life: creation from a data file, reading,
 * saving, window handling and closing. CreateProject and OpenProjectFile fill m_project and take
 * file stamps, which OnSaveDocument later compares with the disk before it writes. SaveProjectFile
 * keeps the project file and its data file beside each other as a pair. m_skipNextSave,
 * m_namesChanged, m_opened and m_closing link these steps, each set in one method and acted on in
 * another. The remaining methods build trees, charts and reports and open a window for each,
 * matched by name with its stored layout.
 */
#include "app/CVorelDoc.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "app/CMainFrame.h"
#include "app/CProjectServices.h"
#include "app/CVorelApp.h"
#include "data/KVAttributeArray.h"
#include "data/KVBinStream.h"
#include "data/KVDataBase.h"
#include "data/KVError.h"
#include "data/KVFileError.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndNode.h"
#include "engine/KVIndTree.h"
#include "graph/KVNode.h"
#include "graph/KVTreeGrapher.h"
#include "platform/CDocTemplate.h"
#include "platform/CProgressDlg.h"
#include "platform/CPrompt.h"
#include "platform/CSafeFileWriter.h"
#include "platform/CShellServices.h"
#include "platform/CView.h"
#include "platform/CVorelUpdateHint.h"
#include "platform/CWorkInProgressDlg.h"
#include "platform/CommandIds.h"
#include "platform/DataText.h"
#include "platform/ErrorReport.h"
#include "platform/VorelFlags.h"
#include "platform/VorelResources.h"
#include "project/KVPictureRecord.h"
#include "project/KVProject.h"
#include "project/KVProjectServices.h"
#include "project/KVProjectTexts.h"
#include "project/KVReport.h"
#include "project/KVRulesReport.h"
#include "util/CHourglass.h"
#include "util/KVFileName.h"
#include "util/KVStrList.h"
#include "windows/whatif/CWhatIfDlg.h"

namespace {
#define STR(id, text)                                                                              \
    { kResString, 0, int32_t(id), text }
// The table is closed by its kResEnd entry. OpenStatus is one text whose comma-separated parts are
// picked by number in status(), so no part may contain a comma.
const VorelResource kDocumentTexts[] = {
    STR(DocIds::NoConcept,
        "First select an object to analyze in the Modify Building Options dialog."),
    STR(DocIds::CreatingTree, "Creating the tree..."),
    STR(DocIds::CannotCreateWindow, "Cannot create the window."),
    STR(DocIds::CannotCreateRules, "Cannot create the rules."),
    STR(DocIds::CannotCreateChart, "Cannot create the chart."),
    STR(DocIds::CannotSave, "Cannot save the project."),
    STR(DocIds::NoSymbolicObject, "You cannot create a report without a symbolic object."),
    STR(DocIds::ReportTooLong,
        "The report would be longer than a project can keep (1,048,576 characters). Raise the "
        "threshold so that fewer nodes are listed."),
    STR(DocIds::OpenStatus, "Opening file...,Reading options...,Reading models...,Reading "
                            "results...,Reading pictures...,Done"),
    STR(DocIds::SaveElsewhere,
        "The project %1 could not be saved.\nDo you want to save it under another name?"),
    STR(DocIds::ChangedOnDisk,
        "The project %1 was saved by another program since it was opened here.\nYes saves "
        "this project over it, No saves this project under another name, Cancel does not "
        "save."),
    {kResEnd, 0, 0, nullptr},
};
#undef STR

void registerTexts() {
    // The static's initializer runs once, so further documents do not register the table again.
    static const bool done = [] {
        VorelRes::RegisterBuiltin(kDocumentTexts);
        return true;
    }();
    (void)done;
}

// Paths leave Qt as the file system's own bytes, the form that stat, access and the data classes
// work with.
std::string local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// With "vrp", "/d/loan.csv" becomes "/d/loan.vrp"; this is how a data file and its project find
// each other.
QString withExtension(const QString& path, const char* extension) {
    KVFileName name(local(path).c_str());
    name.rmExt();
    name.addExt(extension);
    return QFile::decodeName(name.c());
}

// Device and inode are compared when the texts differ, so two names linked to one file count as
// the same. A path that cannot be examined equals nothing but its own text.
bool sameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// A project file the user made read-only, or something other than a file at its name, is not
// replaced behind the user's back, whoever saves.
bool refusesWriting(const std::string& path) {
    struct stat st {};
    // A missing file gives false, since there is nothing to protect. The 0222 test finds a file
    // without a write bit for anybody even where access would permit writing, as it does for root.
    return ::stat(path.c_str(), &st) == 0 &&
           (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0);
}

QString status(int item) {
    return VorelRes::StringItem(DocIds::OpenStatus, item);
}
} // namespace

// The progress and prompt services belong to the document, not to the project, which gets plain
// pointers to them. One pair thus serves each project the document creates or opens.
CVorelDoc::CVorelDoc()
    : m_progress(std::make_unique<CProjectProgress>()),
      m_prompt(std::make_unique<CProjectPrompt>()) {
    registerTexts();
    OnCommand(Cmd::BuildFullTree, [this] { NewTree(0); });
    OnCommand(Cmd::BuildRootNode, [this] { NewTree(1); });
    OnCommand(
        Cmd::ViewObjects, [this] { OnViewObjects(); },
        [](CCmdUI& ui) { ui.Enable(bool(CWindowFactories::Registered().objects)); });
    OnCommand(
        Cmd::ViewRecords, [this] { OnViewRecords(); },
        [](CCmdUI& ui) { ui.Enable(bool(CWindowFactories::Registered().records)); });
    OnCommand(
        Cmd::FileSave,
        [this] {
            // A project without a path has nowhere to be saved, so the command does nothing then.
            if (!GetPathName().isEmpty()) OnSaveDocument(GetPathName());
        },
        [this](CCmdUI& ui) { ui.Enable(m_project && !GetPathName().isEmpty()); });
    OnCommand(Cmd::FileClose, [this] { OnCloseDocument(); });
    OnCommand(
        Cmd::WhatIf, [this] { OnWhatIf(); }, [](CCmdUI& ui) { ui.Enable(false); });
    RegisterOptionCommands();
    // The project window and tree windows enable it.
    OnCommand(
        Cmd::DiscoverRules, [this] { OnDiscoverRules(); }, [](CCmdUI& ui) { ui.Enable(false); });
    OnCommand(Cmd::Visualize, [this] { OnMineVisualize(); });
}

// The project goes first, while the two services it points to still exist.
CVorelDoc::~CVorelDoc() {
    DeleteProject();
    delete m_dictionary;
}

// The document owns the dictionary until CreateProject passes it on. Setting the same pointer
// again must not delete it, hence the comparison.
void CVorelDoc::SetDictionary(KVAttributeArray* dictionary) {
    if (dictionary != m_dictionary) delete m_dictionary;
    m_dictionary = dictionary;
}

// A path is stored in its canonical form, so later comparisons and saves work on the real file and
// not on a link. An empty path clears the name and stays out of the recent list.
void CVorelDoc::SetPathName(const QString& path, bool addToRecent) {
    if (path.isEmpty()) {
        CDocument::SetPathName(path, false);
        return;
    }
    CDocument::SetPathName(CDocTemplate::CanonicalPath(path), addToRecent);
}

void CVorelDoc::DeleteProject() {
    // The project frees trees, results, pictures, engine and setups before its data base.
    m_project.reset();
}

// Tries the window area's viewport, then the primary screen, and falls back to 1024 by 768. A
// viewport with no width or height yet is passed over, because layouts could not be fitted into
// it.
void CVorelDoc::ScreenSize(int* width, int* height) const {
    *width = 1024;
    *height = 768;
    if (auto* main = qobject_cast<QMainWindow*>(Shell::OwnerWindow())) {
        if (auto* area = qobject_cast<QMdiArea*>(main->centralWidget())) {
            const QSize s = area->viewport()->size();
            if (s.width() > 0 && s.height() > 0) {
                *width = s.width();
                *height = s.height();
                return;
            }
        }
    }
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        *width = screen->availableGeometry().width();
        *height = screen->availableGeometry().height();
    }
}

void CVorelDoc::ShowStatus(const QString& text) {
    if (auto* main = qobject_cast<QMainWindow*>(Shell::OwnerWindow()))
        main->statusBar()->showMessage(text);
}

// Reports the given list, or the project's own when none is given. With always set, an empty list
// still produces a message, messageId or the general one, and returns -1. Otherwise the result is
// that of ReportErrorList, where BuildTree takes 1 as a failed build.
int CVorelDoc::ReportErrors(KVError* list, int always, unsigned messageId) {
    KVError* errors = list ? list : (m_project ? m_project->GetError() : nullptr);
    if (always && (!errors || (errors->getMessages().getCount() == 0 && errors->getFatal() == 0))) {
        Prompt::MessageBoxId(messageId ? messageId : Ids::UnknownError);
        return -1;
    }
    return ReportErrorList(errors);
}

bool CVorelDoc::SameFile(const QString& a, const QString& b) {
    return a == b || sameFile(local(a), local(b));
}

// "/d/Loan.VRP" gives "loan": the folder and the four characters of the extension go and the rest
// is lowered.
QString CVorelDoc::ProjectName(const QString& path) {
    QString name = QFileInfo(path).fileName();
    if (name.endsWith(QLatin1String(".vrp"), Qt::CaseInsensitive)) name.chop(4);
    return name.toLower();
}

void CVorelDoc::CloseOtherDocuments() {
    CloseOtherDocuments(GetPathName());
}

void CVorelDoc::CloseOtherDocuments(const QString& ownPath) {
    CDocTemplate* t = GetDocTemplate();
    if (!t) return;
    // The list is copied because closing a document can take it out of the template's own list
    // during the loop.
    const std::vector<CDocument*> documents = t->Documents();
    for (CDocument* d : documents) {
        if (d == this) continue;
        // A document on this project's own file would save over it.
        if (auto* doc = qobject_cast<CVorelDoc*>(d);
            doc && !ownPath.isEmpty() && SameFile(doc->GetPathName(), ownPath))
            doc->SkipNextSave();
        d->OnCloseDocument();
        // A project document that closes leaves this flag at 1, but the present project stays
        // open.
        gProjectClosing = 0;
    }
}

// The wizard's hook supplies the data file, the object to analyze and the build choice. With no
// hook, or when it returns false, no document is made.
bool CVorelDoc::OnNewDocument() {
    m_skipNextSave = false;
    QString dataFile, conceptName;
    int build = 0;
    auto& wizard = Hooks().importWizard;
    if (!wizard || !wizard(*this, &dataFile, &conceptName, &build)) return false;
    return CreateProject(dataFile, conceptName, build);
}

// Makes a project beside the data file, under the same name with the extension vrp, and saves it
// at once. On failure the path is cleared and m_skipNextSave is set where a half-made project may
// exist, so that closing the document does not write it.
bool CVorelDoc::CreateProject(const QString& dataFile, const QString& conceptName, int build) {
    m_skipNextSave = false;
    if (dataFile.isEmpty()) return false;
    const QString path = CDocTemplate::CanonicalPath(withExtension(dataFile, "vrp"));
    // The project file must be possible before anything is made.
    const std::string p = local(path);
    const QFileInfo there(path);
    // A link whose target is missing is refused, and so is a folder that cannot be written to,
    // since the project file has to be created there.
    if ((there.isSymLink() && !there.exists()) || refusesWriting(p) ||
        ::access(local(there.absolutePath()).c_str(), W_OK) != 0) {
        ReportFileError(5, path);
        return false;
    }
    bool ok = false;
    const bool ran = RunProtected([&] {
        m_project = std::make_unique<KVProject>();
        m_project->SetServices(m_progress.get(), m_prompt.get());
        KVAttributeArray* dictionary = m_dictionary;
        // The dictionary is passed on to Create, so the member is cleared first; otherwise
        // SetDictionary or the destructor would delete it as well.
        m_dictionary = nullptr;
        std::string data, target;
        data = local(dataFile);
        QStringToData(conceptName, &target);
        if (m_project->Create(data.c_str(), dictionary, target.c_str()) != 0) {
            m_skipNextSave = true;
            ReportErrors(nullptr, 1, 0);
            return;
        }
        // The new project is written whole at once, so that the program stopped at any moment
        // from now on leaves a project that opens, or none.
        if (!SaveProjectFile(path)) {
            m_skipNextSave = true;
            return;
        }
        SetPathName(path, true);
        TakeStamps(path);
        // The path must be set before this call: it is what tells CloseOtherDocuments which
        // document shares the file and must skip its save.
        CloseOtherDocuments();
        gProjectClosing = 0;
        // The build is queued and runs from the event loop after this call has returned, not in
        // the middle of creating the document.
        if (build)
            QMetaObject::invokeMethod(
                qApp, [] { Shell::RouteCommand(Cmd::BuildFullTree); }, Qt::QueuedConnection);
        ok = true;
    });
    // A run broken off inside RunProtected did not reach the lines that set the flag, so it is set
    // here.
    if (!ran) m_skipNextSave = true;
    if (!ok) SetPathName(QString(), false);
    return ok;
}

bool CVorelDoc::OnOpenDocument(const QString& given) {
    m_skipNextSave = false;
    // Through a link, the project's files are those beside the real one.
    const QString path = CDocTemplate::CanonicalPath(given);
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        ReportFileError(4, path);
        return false;
    }
    const QString ext = info.suffix();
    // "loan.vrp" and a plain "loan" are read as projects. Any other extension, such as "csv", goes
    // to the import hook, and the answer becomes a new project.
    if (!ext.isEmpty() && ext.compare(QLatin1String("vrp"), Qt::CaseInsensitive) != 0) {
        auto& convert = Hooks().importDataFile;
        QString dataFile, conceptName;
        int build = 0;
        if (!convert) {
            KVError errors;
            cstr text(KVProjectTexts::String(KVProjectTexts::kCannotOpenFile));
            text << local(path).c_str();
            errors.nameFile(local(path).c_str());
            errors.error(text.c());
            ReportErrorList(&errors);
            return false;
        }
        // An empty data file name counts as a refusal, like a false result.
        if (!convert(*this, path, &dataFile, &conceptName, &build) || dataFile.isEmpty())
            return false;
        return CreateProject(dataFile, conceptName, build);
    }
    return OpenProjectFile(path);
}

// Reads the project in the order SaveProjectFile writes it: header, setups, trees, results,
// pictures. The sections share one stream, so none can be skipped or moved without changing both
// methods.
bool CVorelDoc::OpenProjectFile(const QString& path) {
    std::ifstream file(local(path), std::ios::binary);
    if (!file) {
        ReportFileError(4, path);
        return false;
    }
    KVBinStream in(&file);
    // The former project is dropped once the file could be opened, so an unreadable path leaves it
    // in place.
    DeleteProject();
    KVWindowLayouts layouts;
    bool read = false;
    RunProtected([&] {
        ShowStatus(status(0));
        m_project = std::make_unique<KVProject>();
        m_project->SetServices(m_progress.get(), m_prompt.get());
        const std::string p = local(path);
        if (m_project->Open(p.c_str(), in, &layouts) != 0) {
            ReportErrors(nullptr, 1, 0);
            return;
        }
        // The project view has to be set through SetProjectView before a file is opened; without
        // it reading ends here and the open fails.
        if (!m_projectView) return;
        ShowStatus(status(1));
        int e = m_project->ReadSetups(in);
        if (!e) {
            ShowStatus(status(2));
            e = m_project->ReadTrees(in);
        }
        if (!e) {
            ShowStatus(status(3));
            e = m_project->ReadResults(in);
        }
        if (!e) {
            ShowStatus(status(4));
            e = m_project->ReadPictures(in);
        }
        if (e) {
            m_project->ReportOpenFailure(e);
            ReportErrors(nullptr, 1, 0);
            return;
        }
        ShowStatus(status(5));
        read = true;
    });
    // This covers a reported error, the missing view and a run broken off in RunProtected: a
    // partly read project is not kept.
    if (!read) {
        DeleteProject();
        return false;
    }
    m_windows.Layouts() = std::move(layouts);
    // Lets RestoreWindows reopen the stored windows once, after the views exist.
    m_opened = true;
    TakeStamps(path);
    // The wizard can be asked for by the command line or by the project itself. Both requests are
    // cleared, so one open answers them once.
    const bool wizard = gSwitchWizardNP || m_project->GetWizardRequested();
    m_project->ClearWizardRequested();
    // The path is given explicitly because the document's own path may not be set yet at this
    // point.
    CloseOtherDocuments(path);
    gProjectClosing = 0;
    if (wizard) {
        gSwitchWizardNP = 0;
        int build = 0;
        auto& objectsToMine = Hooks().objectsToMine;
        // Without a hook the project simply opens; a false answer from the hook cancels the open.
        if (objectsToMine && !objectsToMine(*this, &build)) {
            // Nothing was made by this open: the files stay as they are.
            m_skipNextSave = true;
            DeleteProject();
            return false;
        }
        if (build)
            QMetaObject::invokeMethod(
                qApp, [] { Shell::RouteCommand(Cmd::BuildFullTree); }, Qt::QueuedConnection);
    }
    return true;
}

void CVorelDoc::StoreExpansion() {
    if (!m_projectView) return;
    auto& e = m_windows.Layouts().expansion;
    for (int item : {KVWindowLayouts::kProjectItem, KVWindowLayouts::kModels,
                     KVWindowLayouts::kPictures, KVWindowLayouts::kResults})
        e[item] = m_projectView->IsExpanded(item) ? 1 : 0;
}

void CVorelDoc::ApplyExpansion() {
    if (!m_projectView) return;
    const auto& e = m_windows.Layouts().expansion;
    // The project item is set last, so its stored state stands even if expanding a branch below it
    // opened it.
    for (int item : {KVWindowLayouts::kModels, KVWindowLayouts::kPictures,
                     KVWindowLayouts::kResults, KVWindowLayouts::kProjectItem})
        m_projectView->SetExpanded(item, e[item] != 0);
}

// Makes sure the project has its data file beside it and returns 0 when it does. Saving
// "/a/loan.vrp" as "/b/new.vrp" copies "/a/loan.vrd" to "/b/new.vrd" and points the project at the
// copy. Another result stops the save.
int CVorelDoc::DataFileStep(const QString& path) {
    KVDataBase* data = m_project->GetDataBase();
    // The data file's name is kept as the file system's bytes, never decoded and made again.
    const std::string sa = local(withExtension(path, "vrd"));
    const std::string sb = data->getExampleFileName();
    if (sameFile(sa, sb)) {
        // Names are rewritten under the name beside the project file, never a second one.
        if (sa != sb && m_namesChanged) {
            data->setExampleFileName(sa.c_str());
            m_project->SetDataFileName(sa.c_str());
        }
        return 0;
    }
    // The copy is of the file this project reads, which another program may have replaced
    // under the same name since.
    const int fd = data->getFileDescriptor();
    // Opening "/proc/self/fd/7" reaches the file that descriptor 7 holds, even when its name now
    // belongs to another file. If that entry cannot be read, the next line goes back to the
    // recorded name.
    KVFileName from(fd >= 0 ? ("/proc/self/fd/" + std::to_string(fd)).c_str() : sb.c_str());
    if (fd >= 0 && ::access(from.c(), R_OK) != 0) from = sb.c_str();
    KVFileName to(sa.c_str());
    const int copied = from.dup(to);
    // Closed after the copy, because the copy may read through this descriptor.
    data->closeFile();
    if (copied == KVFileOk) {
        data->setExampleFileName(sa.c_str());
        m_project->SetDataFileName(sa.c_str());
        return 0;
    }
    // Without its own data file the project file is not written: the other file stays as it is.
    KVError* errors = m_project->GetError();
    if (copied == KVFileSourceUnreadable) KVFileError(errors, 4, sb.c_str());
    if (copied == KVFileDestinationNotCreated) KVFileError(errors, 5, sa.c_str());
    if (copied == KVFileCopyIncomplete) KVFileError(errors, 11, sb.c_str(), sa.c_str());
    // The project goes on with the data file it had, so a later save can try again.
    data->setExampleFileName(sb.c_str());
    m_project->SetDataFileName(sb.c_str());
    return copied;
}

// A missing or unreadable path gives a stamp with exists false, which CheckOnDisk treats as
// nothing to compare.
CVorelDoc::FileStamp CVorelDoc::StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    // The time is kept in nanoseconds: 5 seconds and 20 nanoseconds become 5000000020. The cast
    // comes before the product so that it is worked out in 64 bits.
    stamp.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

// Sets the state CheckOnDisk compares with. It has to follow each successful create, open and
// save, or this program's own write would look like another program's.
void CVorelDoc::TakeStamps(const QString& path) {
    m_stampPath = path;
    m_projectStamp = StampOf(local(path));
    m_dataStamp = m_project && m_project->GetDataBase()
                      ? StampOf(m_project->GetDataBase()->getExampleFileName())
                      : FileStamp{};
}

// Returns 1 when the caller should go on and write the path, and 0 when it should stop. In the
// second case saved tells whether the project went to another name instead.
int CVorelDoc::CheckOnDisk(const QString& path, bool* saved) {
    *saved = false;
    const FileStamp project = StampOf(local(path));
    // Nothing to lose where no file is, or where this document did not read or write one.
    if (!m_projectStamp.exists || !project.exists || path != m_stampPath) return 1;
    const FileStamp data = StampOf(m_project->GetDataBase()->getExampleFileName());
    // Any difference in device, inode, size or time counts, so a file replaced by one of equal
    // size is noticed too.
    const bool projectChanged =
        project.device != m_projectStamp.device || project.inode != m_projectStamp.inode ||
        project.size != m_projectStamp.size || project.modified != m_projectStamp.modified;
    // The data file is rewritten only by replacing it; orders cached in place keep its inode.
    const bool dataChanged =
        m_dataStamp.exists &&
        (!data.exists || data.device != m_dataStamp.device || data.inode != m_dataStamp.inode);
    if (!projectChanged && !dataChanged) return 1;
    const int answer = Prompt::MessageBox(VorelRes::String(DocIds::ChangedOnDisk).arg(path),
                                          Prompt::YesNoCancel, Prompt::Exclamation);
    if (answer == Prompt::IdYes) {
        // The data file goes with this project's dictionary, never with an older one: it is
        // written again from the records this project reads.
        if (dataChanged) m_namesChanged = true;
        return 1;
    }
    if (answer == Prompt::IdNo) {
        const QString other = Prompt::GetSaveFileName(
            QStringLiteral("Save As"),
            Prompt::FileFilterToQt(QStringLiteral("Orevane Files (*.vrp)|*.vrp||")),
            QFileInfo(path).fileName(), QStringLiteral("vrp"));
        // This calls back into OnSaveDocument, but with a name that is a different file from the
        // current one, so the disk check does not run again.
        if (!other.isEmpty() && !SameFile(other, path) && OnSaveDocument(other)) {
            SetPathName(other, true);
            *saved = true;
        }
    }
    return 0;
}

// Writes the project through a writer that replaces the file at Commit. Each earlier return leaves
// the former project file where it is. The order header, data file, sections, commit must hold,
// because the project file may not take its place before its data file is ready.
bool CVorelDoc::SaveProjectFile(const QString& path) {
    const std::string p = local(path);
    if (refusesWriting(p)) {
        KVFileError(m_project->GetError(), 5, p.c_str());
        ReportErrors(nullptr, 1, DocIds::CannotSave);
        return false;
    }
    CSafeFileWriter writer(p);
    if (!writer.Begin()) {
        KVFileError(m_project->GetError(), 5, p.c_str());
        ReportErrors(nullptr, 1, DocIds::CannotSave);
        return false;
    }
    KVBinStream out(&writer.Stream());
    if (m_project->WriteHeader(out, &m_windows.Layouts()) != 0) {
        ReportErrors(nullptr, 1, DocIds::CannotSave);
        return false;
    }
    // A project file without its own data file must not appear, so a failed copy ends the save
    // before any section is written.
    if (DataFileStep(path) != 0) {
        ReportErrors(nullptr, 1, DocIds::CannotSave);
        return false;
    }
    // The sections are complete on the disk before a renamed data file takes its place, and
    // the project file takes its own place only after: an interrupted save leaves the former
    // pair, or the new data file beside the former project file with the former data file as
    // its backup, which the project file then opens with.
    bool sectionFailed = false;
    // Runs either directly or from inside changeNames, which needs the sections finished before it
    // replaces the data file. The first error stops the chain, and sectionFailed records that it
    // came from a section, not from the data file.
    auto sections = [&]() -> int {
        int e = m_project->WriteSetups(out);
        if (!e) e = m_project->WriteTrees(out);
        if (!e) e = m_project->WriteResults(out);
        if (!e) e = m_project->WritePictures(out);
        if (e) {
            sectionFailed = true;
            return e;
        }
        // Finish comes before success is returned, so an error met while completing the file also
        // holds back the renamed data file.
        if (!writer.Finish()) {
            KVFileError(m_project->GetError(), 3, p.c_str());
            return KVDataBase::kWriteError;
        }
        return 0;
    };
    int e = 0;
    if (m_namesChanged) {
        // The names are in the header already: a data file left with the old ones fails the save.
        e = m_project->GetDataBase()->changeNames(1, sections);
        // Cleared on success alone, so that after a failure the next save rewrites the names
        // again.
        if (!e) m_namesChanged = false;
    } else {
        e = sections();
    }
    if (e) {
        // The id matters only when no message was collected: 0 gives the general text.
        ReportErrors(nullptr, 1, sectionFailed ? 0 : DocIds::CannotSave);
        return false;
    }
    if (!writer.Commit(CVorelApp::KeepBackups() != 0)) {
        KVFileError(m_project->GetError(), 5, p.c_str());
        ReportErrors(nullptr, 1, DocIds::CannotSave);
        return false;
    }
    return true;
}

// Saves the project with its current window layouts and returns true when it was written. The skip
// flag works once: it is cleared here and the result is false, so a caller that must tell a
// skipped save from a failed one has to read the flag first, as OnCloseDocument does.
bool CVorelDoc::OnSaveDocument(const QString& path) {
    if (m_skipNextSave) {
        m_skipNextSave = false;
        return false;
    }
    if (!m_project || !m_project->GetDataBase()) {
        Prompt::MessageBoxId(DocIds::CannotSave);
        return false;
    }
    // The disk is checked when the document writes over its own file; a save under a new name does
    // not ask.
    if (!GetPathName().isEmpty() && SameFile(path, GetPathName())) {
        bool saved = false;
        // A save that went to another name instead counts as success here.
        if (!CheckOnDisk(path, &saved)) return saved;
    }
    CHourglass wait;
    // Tree expansion, window placements and open edits are gathered before writing, since the
    // layouts are part of the header.
    StoreExpansion();
    if (m_projectView) {
        KVWindowPlacement p;
        if (m_projectView->Window().GetPlacement(&p)) {
            m_windows.Layouts().projectWindow.placement = p;
            m_windows.Layouts().projectWindow.valid = 1;
        }
    }
    m_windows.TakeOpenPlacements();
    // A report being edited is saved as it shows now.
    for (WindowKind kind : {WindowKind::Result})
        for (CProjectWindow* window : m_windows.OpenWindows(kind))
            window->StoreEdits();
    bool ok = false;
    // ok stays false if the work is broken off, so the stamps and the modified mark are left as
    // they were.
    RunProtected([&] { ok = SaveProjectFile(path); });
    if (!ok) return false;
    TakeStamps(path);
    if (m_projectView) m_projectView->SetProjectName(ProjectName(path));
    SetModifiedFlag(false);
    return true;
}

void CVorelDoc::TakeCloseLayouts() {
    // The old marks are cleared before the loop sets new ones; the other way round, the windows
    // open now would be recorded as closed.
    m_windows.MarkWindowsClosed(nullptr);
    // What each window will store as it goes, taken now: the save comes first.
    for (WindowKind k :
         {WindowKind::Objects, WindowKind::Records, WindowKind::Tree, WindowKind::Caption,
          WindowKind::Browser, WindowKind::Picture, WindowKind::Result})
        for (CProjectWindow* w : m_windows.OpenWindows(k)) {
            CWindowLayout* layout = m_windows.FindWindowLayout(w);
            KVWindowPlacement p;
            // A window without a layout or a readable placement keeps whatever was recorded for it
            // before.
            if (!layout || !w->GetPlacement(&p)) continue;
            layout->placement = p;
            layout->valid = layout->open = 1;
            if (k == WindowKind::Tree) layout->extra = w->TextPaneHeight();
        }
}

void CVorelDoc::DestroyWindows() {
    for (WindowKind k :
         {WindowKind::Objects, WindowKind::Records, WindowKind::Tree, WindowKind::Picture,
          WindowKind::Result, WindowKind::Caption, WindowKind::Browser})
        for (CProjectWindow* w : m_windows.OpenWindows(k)) {
            // A caption or browser may have gone with its tree window.
            bool stillOpen = false;
            // Closing one window can close others, so the list is fetched again and w is only
            // compared with its entries until it is found there.
            for (CProjectWindow* o : m_windows.OpenWindows(k))
                stillOpen = stillOpen || o == w;
            if (!stillOpen) continue;
            // Placement and pane height are read first, because the window may be gone after
            // DestroyFrame.
            KVWindowPlacement p;
            const bool has = w->GetPlacement(&p);
            const int32_t extra = w->TextPaneHeight();
            w->DestroyFrame();
            // A window that did not leave by itself is taken out as it would have left.
            WindowClosed(w, has ? &p : nullptr, extra);
        }
    m_windows.ForgetWindows();
}

// Takes the layouts, saves, then destroys windows and project. If the save fails and no other name
// works, the document returns to its open state and nothing is destroyed. A project without a path
// is closed without saving.
void CVorelDoc::OnCloseDocument() {
    // Destroying the windows or a message box can lead back here; the second call must not start
    // another save.
    if (m_closing) return;
    {
        CHourglass wait;
        TakeCloseLayouts();
    }
    m_closing = true;
    gProjectClosing = 1;
    if (!GetPathName().isEmpty() && m_project) {
        // OnSaveDocument clears the flag, so it is read beforehand. A skipped save returns false
        // as well, but must not bring up the question about another name.
        const bool skipped = m_skipNextSave;
        if (!OnSaveDocument(GetPathName()) && !skipped) {
            // The project stays open rather than lose its work; another name may work.
            bool saved = false;
            if (Prompt::MessageBox(VorelRes::String(DocIds::SaveElsewhere).arg(GetPathName()),
                                   Prompt::YesNo, Prompt::Exclamation) == Prompt::IdYes) {
                const QString other = Prompt::GetSaveFileName(
                    QStringLiteral("Save As"),
                    Prompt::FileFilterToQt(QStringLiteral("Orevane Files (*.vrp)|*.vrp||")),
                    QFileInfo(GetPathName()).fileName(), QStringLiteral("vrp"));
                if (!other.isEmpty() && OnSaveDocument(other)) {
                    SetPathName(other, true);
                    saved = true;
                }
            }
            if (!saved) {
                // Both marks are undone so that the user can go on working and close the project
                // again later.
                m_closing = false;
                gProjectClosing = 0;
                return;
            }
        }
    }
    // The windows show objects that belong to the project, so they go before it does.
    DestroyWindows();
    DeleteProject();
    m_projectView = nullptr;
    // Called last, because the base class may delete the document, after which no member may be
    // touched.
    CDocument::OnCloseDocument();
}

// Returns a new tree that does not yet belong to the project, or null after telling the user why.
// rootOnly makes the root node alone; otherwise the engine grows the tree and reports progress to
// the dialog.
KVIndTree* CVorelDoc::BuildTree(int rootOnly) {
    if (!m_project || !m_project->GetMotor()) return nullptr;
    KVIndMotor* motor = m_project->GetMotor();
    // An index of -1 means that no object to analyze has been chosen.
    if (motor->getConcept() == -1) {
        Prompt::MessageBoxId(DocIds::NoConcept);
        return nullptr;
    }
    T_KVList<int32_t> sorted(16, 16);
    if (motor->getSortedList(sorted) != 0) {
        ReportErrors(nullptr, 1, 0);
        return nullptr;
    }
    KVIndTree* tree = nullptr;
    const bool ran = RunProtected([&] {
        tree = new KVIndTree(m_project->GetDataBase(), motor, m_project->GetError(),
                             m_project->GetDisplayDefaults());
        CWorkInProgressDlg dialog(0);
        dialog.Create(nullptr);
        dialog.SetText(VorelRes::String(DocIds::CreatingTree));
        if (rootOnly)
            motor->newRoot(&sorted, tree);
        else
            motor->start(&sorted, tree, &CWorkInProgressDlg::ProgressCallback, &dialog);
        dialog.DestroyWindow();
        // Errors may be collected during the build without stopping it. A result of 1 discards the
        // tree, and setting the pointer to null keeps it from being deleted twice.
        if (ReportErrors(nullptr, 0, 0) == 1) {
            delete tree;
            tree = nullptr;
        }
    });
    if (!ran) {
        // tree is declared outside the protected block so that a tree left by a broken-off build
        // can be freed here. It is null if its construction did not finish.
        delete tree;
        return nullptr;
    }
    return tree;
}

// The tree is named and added to the project before its window opens, since windows and their
// layouts are found by the tree's name and two trees must not share one.
KVIndTree* CVorelDoc::NewTree(int rootOnly) {
    KVIndTree* tree = BuildTree(rootOnly);
    if (!tree) return nullptr;
    cstr name;
    m_project->UniqueTreeName(KVProjectTexts::String(KVProjectTexts::kTree).c(), &name, 0);
    m_project->AddTree(tree, name.c());
    SetModifiedFlag(true);
    if (m_projectView) m_projectView->TreeAdded(tree);
    OpenTreeWindow(tree);
    return tree;
}

void CVorelDoc::FontsChanged() {
    UpdateAllViews(nullptr, UpdateCode::FontsChanged, nullptr);
}

void CVorelDoc::UpdateTreeViews(int code, CObject* hint) {
    for (CProjectWindow* w : m_windows.OpenWindows(WindowKind::Tree))
        if (CView* v = w->View()) v->OnUpdate(nullptr, code, hint);
}

void CVorelDoc::OnNamesChanged(CView* sender) {
    // The next save sees this mark and rewrites the data file's names together with the project
    // file.
    m_namesChanged = true;
    SetModifiedFlag(true);
    UpdateAllViews(sender, UpdateCode::NamesChanged, nullptr);
}

void CVorelDoc::SetProjectView(CProjectOutline* view) {
    m_projectView = view;
}

int CVorelDoc::AttachWindowLayout(WindowKind kind, CProjectWindow* window, const char* name) {
    int w = 0, h = 0;
    ScreenSize(&w, &h);
    return m_windows.AttachWindowLayout(kind, window, name, w, h);
}

void CVorelDoc::AttachSingleWindow(WindowKind kind, CProjectWindow* window) {
    int w = 0, h = 0;
    ScreenSize(&w, &h);
    m_windows.AttachSingleWindow(kind, window, w, h);
}

CWindowLayout* CVorelDoc::FindWindowLayout(const CProjectWindow* window) {
    return m_windows.FindWindowLayout(window);
}

void CVorelDoc::WindowClosed(CProjectWindow* window, const KVWindowPlacement* placement,
                             int32_t extra) {
    m_windows.WindowClosed(window, placement, extra);
}

void CVorelDoc::TreeWindowClosed(const char* treeName) {
    // At the project's close the caption and browser stay recorded as they were open.
    if (!m_closing) m_windows.MarkWindowsClosed(treeName);
}

void CVorelDoc::MarkWindowsClosed(const char* treeName) {
    m_windows.MarkWindowsClosed(treeName);
}

void CVorelDoc::RenameWindowLayout(WindowKind kind, const char* oldName, const char* newName) {
    m_windows.RenameWindowLayout(kind, oldName, newName);
}

// Reopens the windows that were open when the project was saved. m_opened is cleared at once, so a
// second call does nothing and a newly created project is left alone.
void CVorelDoc::RestoreWindows() {
    if (!m_project || !m_opened) return;
    m_opened = false;
    CWindowLayout& project = m_windows.SingleLayout(WindowKind::Project);
    if (project.valid && m_projectView) {
        int w = 0, h = 0;
        ScreenSize(&w, &h);
        // The stored placement may come from a larger screen, so it is fitted to the present area
        // before it is used.
        CWindowLists::FitLayout(project, WindowKind::Project, w, h);
        m_projectView->Window().SetPlacement(project.placement);
    }
    auto reopen = [this](WindowKind kind, const char* name) {
        const CWindowLayout* layout = m_windows.FindLayout(kind, name);
        // valid says that a placement was stored and open that the window was showing; a closed
        // window keeps its placement but stays closed.
        return layout && layout->valid && layout->open;
    };
    for (int32_t i = 0; i < m_project->GetResultCount(); ++i)
        if (reopen(WindowKind::Result, m_project->GetResult(i)->getName()))
            OpenReportWindow(m_project->GetResult(i));
    if (reopen(WindowKind::Records, nullptr)) OnViewRecords();
    if (reopen(WindowKind::Objects, nullptr)) OnViewObjects();
    for (int32_t i = 0; i < m_project->GetPictureCount(); ++i)
        if (reopen(WindowKind::Picture, m_project->GetPicture(i)->getName()))
            OpenChartWindow(m_project->GetPicture(i));
    for (int32_t i = 0; i < m_project->GetTreeCount(); ++i)
        if (reopen(WindowKind::Tree, m_project->GetTree(i)->getName()))
            OpenTreeWindow(m_project->GetTree(i));
}

// There is one objects window per project, so an open one is brought forward instead of making a
// second.
void CVorelDoc::OnViewObjects() {
    if (CProjectWindow* open = m_windows.SingleWindow(WindowKind::Objects)) {
        open->Activate();
        return;
    }
    auto& make = CWindowFactories::Registered().objects;
    if (!make || !m_project) return;
    CHourglass wait;
    if (!make(*this)) Prompt::MessageBoxId(DocIds::CannotCreateWindow);
}

void CVorelDoc::OnViewRecords() {
    if (CProjectWindow* open = m_windows.SingleWindow(WindowKind::Records)) {
        open->Activate();
        return;
    }
    auto& make = CWindowFactories::Registered().records;
    if (!make || !m_project) return;
    CHourglass wait;
    CProjectWindow* window = nullptr;
    // The message is for a factory that ran to its end and gave no window; a run that was broken
    // off does not show it.
    if (RunProtected([&] { window = make(*this); }) && !window)
        Prompt::MessageBoxId(DocIds::CannotCreateWindow);
    ReportErrorList(m_project->GetError());
}

// Returns the tree's window, opening it if needed. The lookup goes by name, so the tree must
// already carry its final name.
CProjectWindow* CVorelDoc::OpenTreeWindow(KVIndTree* tree) {
    if (!tree) return nullptr;
    if (CProjectWindow* open = m_windows.FindWindow(WindowKind::Tree, tree->getName())) {
        open->Activate();
        return open;
    }
    auto& make = CWindowFactories::Registered().tree;
    if (!make) return nullptr;
    CProjectWindow* window = make(*this, tree);
    if (!window) {
        Prompt::MessageBoxId(DocIds::CannotCreateWindow);
        return nullptr;
    }
    // The caption comes back with its tree window; the tree view reopens its browser itself.
    const CWindowLayout* caption = m_windows.FindLayout(WindowKind::Caption, tree->getName());
    if (caption && caption->valid && caption->open && window->View())
        window->View()->OnCmdMsg(Cmd::TreeCaption, nullptr);
    return window;
}

// Accepts a chart that is already in the project or a new one. A new one is named and added here,
// and it stays in the project even if its window cannot be made.
CProjectWindow* CVorelDoc::OpenChartWindow(KVPictureRecord* picture) {
    if (!picture || !m_project) return nullptr;
    if (CProjectWindow* open = m_windows.FindWindow(WindowKind::Picture, picture->getName())) {
        open->Activate();
        return open;
    }
    bool known = false;
    for (int32_t i = 0; i < m_project->GetPictureCount(); ++i)
        known = known || m_project->GetPicture(i) == picture;
    // The name comes before AddPicture and the outline's update, so that both already meet the
    // chart under its unique name.
    if (!known) {
        cstr name;
        m_project->UniquePictureName(KVProjectTexts::String(KVProjectTexts::kChart).c(), &name);
        picture->setName(name.c());
        m_project->AddPicture(picture);
        if (m_projectView) m_projectView->PictureAdded(picture);
    }
    auto& make = CWindowFactories::Registered().picture;
    if (!make) return nullptr;
    CProjectWindow* window = nullptr;
    if (RunProtected([&] { window = make(*this, picture); }) && !window)
        Prompt::MessageBoxId(DocIds::CannotCreateChart);
    ReportErrorList(m_project->GetError());
    return window;
}

// Works for reports as OpenChartWindow does for charts. A report fresh from DiscoverRules has no
// owner until AddResult puts it into the project here.
CProjectWindow* CVorelDoc::OpenReportWindow(KVReport* result) {
    if (!result || !m_project) return nullptr;
    if (CProjectWindow* open = m_windows.FindWindow(WindowKind::Result, result->getName())) {
        open->Activate();
        return open;
    }
    bool known = false;
    for (int32_t i = 0; i < m_project->GetResultCount(); ++i)
        known = known || m_project->GetResult(i) == result;
    if (!known) {
        cstr name;
        m_project->UniqueResultName(KVProjectTexts::String(KVProjectTexts::kRules).c(), &name);
        result->setName(name.c());
        m_project->AddResult(result);
        if (m_projectView) m_projectView->ResultAdded(result);
    }
    auto& make = CWindowFactories::Registered().result;
    if (!make) return nullptr;
    CProjectWindow* window = make(*this, result);
    if (!window) Prompt::MessageBoxId(DocIds::CannotCreateRules);
    return window;
}

// Finds the tree a command applies to from the active child window, which must belong to this
// document. A window that shows a tree decides by itself; in the project window the selected tree
// counts. Null means that there is nothing to work on.
KVIndTree* CVorelDoc::TreeToWorkOn() const {
    CVorelApp* app = CVorelApp::Instance();
    CMDIChildFrame* child =
        app && app->MainFrame() ? app->MainFrame()->ActiveChildFrame() : nullptr;
    auto* window = child ? dynamic_cast<CProjectWindow*>(child->GetMainView()) : nullptr;
    if (!window || child->GetActiveDocument() != this) return nullptr;
    if (KVIndTree* tree = window->ShownTree()) return tree;
    if (m_projectView && window == &m_projectView->Window()) return m_projectView->SelectedTree();
    return nullptr;
}

void CVorelDoc::OnWhatIf() {
    if (KVIndTree* tree = TreeToWorkOn()) RunWhatIf(*this, tree);
}

// Returns a report the caller must take over, or null when the user cancels, no symbolic object
// exists or the report is too long. The tree is needed, but nothing is added to the project here.
KVReport* CVorelDoc::DiscoverRules(KVIndTree* tree) {
    if (!m_project || !m_project->GetDataBase() || !tree) return nullptr;
    KVDataBase* data = m_project->GetDataBase();
    KVStrList symbolic;
    data->getSymbAttributes(symbolic, 0);
    if (symbolic.getCount() == 0) {
        Prompt::MessageBoxId(DocIds::NoSymbolicObject);
        return nullptr;
    }
    RulesCriteria criteria;
    const RulesDialog& ask = RulesDialogHook();
    if (!ask || !ask(*this, &criteria)) return nullptr;
    CHourglass wait;
    // The unique_ptr deletes the report if generating fails; release() below hands it over on
    // success.
    auto report = std::make_unique<KVRulesReport>(m_project.get(), m_project->GetError(), "");
    // The dialog's first sort button is the ascending order.
    report->setCriteria(data, tree, criteria.object, criteria.value,
                        criteria.sortChoice == 0 ? 1 : 0, criteria.reserved, criteria.threshold,
                        criteria.breakLine);
    if (report->generate() != 0) {
        // Only a report too long for the project file is refused: say why with the message.
        KVError* errors = m_project->GetError();
        // The message box below tells the user about this failure, so the collected error is
        // removed; otherwise the next ReportErrors call would show it again.
        errors->clear();
        errors->setFatal(0);
        Prompt::MessageBox(DataToQString(report->getErrorMessage(KVReport::kCannotCreate)) +
                               QLatin1Char('\n') + VorelRes::String(DocIds::ReportTooLong),
                           Prompt::OK, Prompt::Exclamation);
        return nullptr;
    }
    return report.release();
}

void CVorelDoc::OnDiscoverRules() {
    if (KVIndTree* tree = TreeToWorkOn())
        if (KVReport* report = DiscoverRules(tree)) OpenReportWindow(report);
}

// The window is found by the tree's current name, so call this before the tree is renamed or
// deleted.
void CVorelDoc::CloseTreeWindow(KVIndTree* tree) {
    if (!tree) return;
    if (CProjectWindow* w = m_windows.FindWindow(WindowKind::Tree, tree->getName()))
        w->DestroyFrame();
}

void CVorelDoc::CloseChartWindow(KVPictureRecord* picture) {
    if (!picture) return;
    if (CProjectWindow* w = m_windows.FindWindow(WindowKind::Picture, picture->getName()))
        w->DestroyFrame();
}

void CVorelDoc::CloseReportWindow(KVReport* result) {
    if (!result) return;
    if (CProjectWindow* w = m_windows.FindWindow(WindowKind::Result, result->getName()))
        w->DestroyFrame();
}

// Shows the details of the one selected node. With no selection, several nodes, or a drawn node
// that has no KVIndNode behind it, the pane is emptied.
void CVorelDoc::ShowNodeInfo(KVIndTree*, KVTreeGrapher* grapher, QPlainTextEdit* pane) {
    if (!pane) return;
    KVNode* drawn =
        grapher && grapher->getSelectionCount() == 1 ? grapher->getSelectedNode(0) : nullptr;
    auto* node = drawn ? dynamic_cast<KVIndNode*>(drawn->getRelatedNode()) : nullptr;
    if (!node) {
        pane->clear();
        return;
    }
    cstr text;
    node->getInfo(&text);
    // After a failure the pane keeps its former text instead of showing a partial one.
    if (ReportErrors(nullptr, 0, 0) == 1) return;
    // The pane shows lines as the platform's text boxes did: each line feed after a return.
    QString shown = DataToQString(text.c());
    // "A\r\nB" becomes "A\nB", so that the pane gets two lines with one line end between them.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    pane->setPlainText(shown);
}

// There are no default colors: the caller's list is emptied and 0 still reports success.
int CVorelDoc::GetDefaultAlerterColors(T_KVList<int32_t>* colors) {
    if (colors) colors->clear();
    return 0;
}

int CVorelDoc::GetDefaultAlerterThresholds(int32_t object, KVIndNode* node,
                                           T_KVList<double>* thresholds) {
    // Without a project or a list to fill the answer is -1, and the list is left as it was.
    return m_project && thresholds
               ? m_project->GetDefaultAlerterThresholds(object, node, thresholds)
               : -1;
}
