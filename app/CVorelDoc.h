#pragma once
// The project document: one open project. It owns the project model, creates projects over a
// data file, opens and saves project files, builds trees, keeps the project's windows and their
// layouts, and keeps the views in step through update hints. It never asks whether to save:
// closing a project saves it whenever it has a path.
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

#include "platform/CProjectDocument.h"
#include "platform/CWindowLists.h"
#include "util/T_KVList.h"

class CProjectProgress;
class CProjectPrompt;
class CPropertySheet;
class GPreferences;
class KVIndPreferences;
class KVTreePreferences;
struct WindowFontRecord;
class CView;
class KVAttributeArray;
class KVChartData;
class KVIndNode;
class KVTreeGrapher;
class QPlainTextEdit;
class KVError;
class KVIndTree;
class KVPictureRecord;
class KVProject;
class KVReport;

// The document's texts.
namespace DocIds {
inline constexpr unsigned NoConcept = 205;
inline constexpr unsigned CreatingTree = 210;
inline constexpr unsigned CannotCreateWindow = 213;
inline constexpr unsigned CannotCreateRules = 214;
inline constexpr unsigned CannotCreateChart = 215;
inline constexpr unsigned CannotSave = 222;
inline constexpr unsigned NoSymbolicObject = 407;
inline constexpr unsigned ReportTooLong = 30301; // a report the project file cannot hold
inline constexpr unsigned OpenStatus = 504;
inline constexpr unsigned SaveElsewhere = 61720;
inline constexpr unsigned ChangedOnDisk = 61721; // another program saved the project meanwhile
} // namespace DocIds

class CVorelDoc : public CProjectDocument {
    Q_OBJECT
public:
    CVorelDoc();
    ~CVorelDoc() override;

    bool OnNewDocument() override;
    bool CreateProject(const QString& dataFile, const QString& conceptName, int build);
    bool OnOpenDocument(const QString& path) override;
    bool OnSaveDocument(const QString& path) override;
    void OnCloseDocument() override;
    bool SaveModified() override { return true; }
    // A project is named by its canonical path.
    void SetPathName(const QString& path, bool addToRecent = true) override;

    // The wizard's dictionary; CreateProject hands it to the project.
    void SetDictionary(KVAttributeArray* dictionary) override;
    KVProject* GetProject() const override { return m_project.get(); }
    bool IsClosing() const override { return m_closing; }
    // The next save writes nothing and fails (this document only).
    void SkipNextSave() { m_skipNextSave = true; }

    void ShowStatus(const QString& text);
    void CloseOtherDocuments();
    int ReportErrors(KVError* list, int always, unsigned messageId);
    void FontsChanged();
    void UpdateTreeViews(int code, CObject* hint);
    void OnNamesChanged(CView* sender) override;
    bool NamesChanged() const { return m_namesChanged; }

    // The information text of the one selected node goes into the text pane; with no or
    // several selected nodes the pane is emptied.
    void ShowNodeInfo(KVIndTree* tree, KVTreeGrapher* grapher, QPlainTextEdit* pane) override;
    // The Alerters page's defaults: no colours; thresholds from the majority share.
    int GetDefaultAlerterColors(T_KVList<int32_t>* colors);
    int GetDefaultAlerterThresholds(int32_t object, KVIndNode* node,
                                    T_KVList<double>* thresholds) override;

    // The tree Discover Rules and What-if? work on: the active child window's tree when it is a
    // tree window; with the project window active, the tree selected under "Models"; else null.
    KVIndTree* TreeToWorkOn() const;
    // What-if? on that tree; disabled here, the project window and tree windows enable it.
    void OnWhatIf();
    // Asks for the criteria and generates a rules report over the tree; null when there is no
    // symbolic object, on Cancel, or when the report cannot be made. The caller owns it.
    KVReport* DiscoverRules(KVIndTree* tree) override;
    // Discover Rules on the tree to work on; the report opens in its window.
    void OnDiscoverRules();

    KVIndTree* BuildTree(int rootOnly);
    KVIndTree* NewTree(int rootOnly);

    // The option sheets: building options of a setup, display options of a tree (or of the
    // project's defaults when tree is null), and the Options sheet. Each answers 0.
    int ModifyBuildingOptions(KVIndPreferences* setup, const QString& caption);
    int ModifyDisplayOptions(KVTreePreferences* options, KVIndTree* tree) override;
    void OnViewOptions();
    void OnModifyDisplayOptions();
    void OnModifyBuildingOptions();
    void OnNewSetup();
    // What the display pages apply to: the pages edit a working copy, which an apply carries
    // into the options being edited.
    struct DisplayApplyContext {
        CVorelDoc* document = nullptr;
        KVIndTree* tree = nullptr;
        KVTreePreferences* target = nullptr;
    };
    static int ApplyDisplayOptions(void* context, GPreferences* options);
    static int ApplyFonts(void* document, WindowFontRecord* records, int count);
    // Runs an option sheet modally (1 OK, 2 Cancel); tests drive the sheet in its place.
    static std::function<int(CPropertySheet&)>& SheetRunner();

    // The windows. The project window registers itself; every other window attaches when it is
    // created and leaves through WindowClosed when it is destroyed.
    void SetProjectView(CProjectOutline* view);
    CProjectOutline* ProjectView() const override { return m_projectView; }
    int AttachWindowLayout(WindowKind kind, CProjectWindow* window, const char* name) override;
    void AttachSingleWindow(WindowKind kind, CProjectWindow* window) override;
    CWindowLayout* FindWindowLayout(const CProjectWindow* window);
    void WindowClosed(CProjectWindow* window, const KVWindowPlacement* placement = nullptr,
                      int32_t extra = 0) override;
    // A tree window closed while the project stays: its caption and browser are closed too.
    void TreeWindowClosed(const char* treeName) override;
    void MarkWindowsClosed(const char* treeName);
    void RenameWindowLayout(WindowKind kind, const char* oldName, const char* newName) override;
    void RestoreWindows();
    void StoreExpansion();
    void ApplyExpansion();
    CWindowLists& Windows() override { return m_windows; }

    void OnViewObjects() override;
    void OnViewRecords() override;
    CProjectWindow* OpenTreeWindow(KVIndTree* tree) override;
    CProjectWindow* OpenChartWindow(KVPictureRecord* picture) override;
    CProjectWindow* OpenReportWindow(KVReport* result) override;
    // The chart wizard over the node's records (all records without a node); the picture made
    // is opened and kept by the project, and answered (null when none was made).
    KVChartData* Visualize(KVIndNode* node) override;
    // Mine > Visualize: the active tree window's own, else a chart of all records.
    void OnMineVisualize();

    void CloseTreeWindow(KVIndTree* tree) override;
    void CloseChartWindow(KVPictureRecord* picture) override;
    void CloseReportWindow(KVReport* result) override;

    // The name the project window shows: the file's name without ".vrp", lower-cased.
    static QString ProjectName(const QString& path);
    // The same file: equal paths, or one device and inode.
    static bool SameFile(const QString& a, const QString& b);

private:
    void RegisterOptionCommands();
    void CloseOtherDocuments(const QString& ownPath);
    bool OpenProjectFile(const QString& path);
    bool SaveProjectFile(const QString& path);
    int DataFileStep(const QString& path);
    // What a file on disk is: device, inode, size and modification time.
    struct FileStamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        int64_t modified = 0; // nanoseconds
    };
    static FileStamp StampOf(const std::string& path);
    // The project file and its data file as this document last read or wrote them.
    void TakeStamps(const QString& path);
    // Before a save over the document's own file: whether another program wrote the project
    // meanwhile, and then what the user wants. 1 goes on, 0 stops (saved holds the result of
    // a save under another name).
    int CheckOnDisk(const QString& path, bool* saved);
    void TakeCloseLayouts();
    void DestroyWindows();
    void DeleteProject();
    void ScreenSize(int* width, int* height) const;

    std::unique_ptr<KVProject> m_project;
    KVAttributeArray* m_dictionary = nullptr; // until CreateProject hands it over
    CProjectOutline* m_projectView = nullptr;
    CWindowLists m_windows;
    bool m_namesChanged = false;
    bool m_skipNextSave = false;
    bool m_closing = false;
    bool m_opened = false; // read from a file: the project window reopens the windows
    QString m_stampPath;
    FileStamp m_projectStamp, m_dataStamp;
    std::unique_ptr<CProjectProgress> m_progress;
    std::unique_ptr<CProjectPrompt> m_prompt;
};
