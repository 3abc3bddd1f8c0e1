#pragma once
// What the windows and dialogs of a project ask of its document: its project, its windows and
// their layouts, the windows it opens and closes, and the hooks a family installs. The program's
// document implements it; the windows and dialogs know the document only through it.
#include <cstdint>
#include <functional>

#include "platform/CDocument.h"
#include "platform/CProjectWindow.h"
#include "util/T_KVList.h"

class CWindowLists;
class KVAttributeArray;
class KVChartData;
class KVIndNode;
class KVIndTree;
class KVPictureRecord;
class KVProject;
class KVReport;
class KVTreeGrapher;
class QPlainTextEdit;
class KVTreePreferences;

class CProjectDocument : public CDocument {
    Q_OBJECT
public:
    // What other families of the program give the document: the New Project wizard, the
    // conversion of a file that is not a project, and the objects-to-mine wizard. Each answers
    // false when cancelled.
    struct ImportHooks {
        // Fills the data file, the object to analyze, the build choice and the dictionary.
        std::function<bool(CProjectDocument&, QString* dataFile, QString* conceptName, int* build)>
            importWizard;
        std::function<bool(CProjectDocument&, const QString& source, QString* dataFile,
                           QString* conceptName, int* build)>
            importDataFile;
        std::function<bool(CProjectDocument&, int* build)> objectsToMine;
    };
    static ImportHooks& Hooks();

    // What the Discover Rules dialog chose; its family installs the dialog (false on Cancel).
    struct RulesCriteria {
        int32_t object = -1;
        int32_t value = -1;
        int sortChoice = 1; // 0 is the first button, ascending
        int reserved = 0;
        double threshold = 0;
        int breakLine = 0;
    };
    using RulesDialog = std::function<bool(CProjectDocument&, RulesCriteria*)>;
    static RulesDialog& RulesDialogHook();

    virtual KVProject* GetProject() const = 0;
    virtual bool IsClosing() const = 0;
    // The wizard's dictionary; the project made next takes it.
    virtual void SetDictionary(KVAttributeArray* dictionary) = 0;
    virtual void OnNamesChanged(CView* sender) = 0;
    // The text pane of a tree window: the one selected node's information, what making it
    // reported shown; emptied for no or several nodes.
    virtual void ShowNodeInfo(KVIndTree* tree, KVTreeGrapher* grapher, QPlainTextEdit* pane) = 0;
    // The Alerters page's defaults.
    virtual int GetDefaultAlerterThresholds(int32_t object, KVIndNode* node,
                                            T_KVList<double>* thresholds) = 0;
    // A rules report over the tree, or null; the caller owns it.
    virtual KVReport* DiscoverRules(KVIndTree* tree) = 0;
    // The display options of a tree (of the project's defaults when tree is null).
    virtual int ModifyDisplayOptions(KVTreePreferences* options, KVIndTree* tree) = 0;
    // The chart wizard over the node's records; the picture made, or null.
    virtual KVChartData* Visualize(KVIndNode* node) = 0;

    // The windows: each attaches when it is created and leaves through WindowClosed.
    virtual CProjectOutline* ProjectView() const = 0;
    virtual int AttachWindowLayout(WindowKind kind, CProjectWindow* window, const char* name) = 0;
    virtual void AttachSingleWindow(WindowKind kind, CProjectWindow* window) = 0;
    virtual void WindowClosed(CProjectWindow* window, const KVWindowPlacement* placement = nullptr,
                              int32_t extra = 0) = 0;
    virtual void TreeWindowClosed(const char* treeName) = 0;
    virtual void RenameWindowLayout(WindowKind kind, const char* oldName, const char* newName) = 0;
    virtual CWindowLists& Windows() = 0;

    virtual void OnViewObjects() = 0;
    virtual void OnViewRecords() = 0;
    virtual CProjectWindow* OpenTreeWindow(KVIndTree* tree) = 0;
    virtual CProjectWindow* OpenChartWindow(KVPictureRecord* picture) = 0;
    virtual CProjectWindow* OpenReportWindow(KVReport* result) = 0;
    virtual void CloseTreeWindow(KVIndTree* tree) = 0;
    virtual void CloseChartWindow(KVPictureRecord* picture) = 0;
    virtual void CloseReportWindow(KVReport* result) = 0;
};
