#pragma once
// The project window: the project's name with its Objects and Records, and its Models,
// Pictures and Results beneath. It opens their windows, renames, duplicates and deletes trees,
// pictures and results, and prints the project; what the commands do lives in
// CProjectCommands. The project keeps its expansion and placement.
#include <memory>

#include "platform/CProjectWindowView.h"
#include "platform/CView.h"
#include "windows/project/CProjectCommands.h"
#include "windows/project/KVPrintOptions.h"

class CVorelDoc;
class KVIndPreferences;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

class CVorelView : public CProjectWindowView, public CProjectOutline {
    Q_OBJECT
public:
    explicit CVorelView(CVorelDoc* document);
    ~CVorelView() override;

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, int hint, CObject* hintObject) override;

    CProjectWindow& Window() override { return *this; }
    bool IsExpanded(int item) const override;
    void SetExpanded(int item, bool expanded) override;
    void SetProjectName(const QString& name) override;
    void ItemsChanged() override;
    void TreeAdded(KVIndTree* tree) override;
    void PictureAdded(KVPictureRecord* picture) override;
    void ResultAdded(KVReport* result) override;

    QTreeWidgetItem* AddTreeItem(KVIndTree* tree, const QString& name);
    QTreeWidgetItem* AddPictureItem(KVPictureRecord* picture, const QString& name);
    QTreeWidgetItem* AddResultItem(KVReport* result, const QString& name);
    // The project window's half of New Setup (a command that stays disabled): a top-level item
    // for the setup, which joins the project's setups, then Set As Current Setup on it.
    QTreeWidgetItem* AddSetupItem(KVIndPreferences* setup, const QString& name);
    // Fails, changing nothing, while no setup item has been current; none ever is.
    bool OnSetAsCurrentSetup();
    // The selected item when it is Objects or Records, else the folder of the selected item.
    QTreeWidgetItem* GetSelectedFolder() const;
    KVIndTree* GetSelectedTree() const;
    KVIndTree* SelectedTree() const override { return GetSelectedTree(); }
    void OpenItem(QTreeWidgetItem* item);
    // Starts editing the selected item's label (trees, pictures and results only).
    void OnRename();
    void OnDuplicate();
    void OnDelete();
    // The display options of the selected tree, or the project's defaults.
    void OnModifyDisplayOptions();
    void Print(bool preview);
    // The context menu's state for the item (Rename and Delete enabled for named items).
    QMenu* ContextMenu(QTreeWidgetItem* item);

    static ProjectItem ItemOf(const QTreeWidgetItem* item);
    QTreeWidget* Tree() const { return m_tree; }
    QTreeWidgetItem* Folder(ProjectItemKind kind) const;
    CProjectCommands& Commands() { return m_commands; }
    // The Print Project choices the project keeps while it is open.
    KVPrintOptions* PrintOptions() { return m_printOptions.get(); }
    // The Print Project dialog over a copy of the choices: true on OK.
    using PrintDialog = std::function<bool(KVPrintOptions* options, bool preview)>;
    static PrintDialog& PrintDialogHook();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidgetItem* Item(int item) const;
    QTreeWidgetItem* AddItem(QTreeWidgetItem* folder, ProjectItemKind kind, void* data,
                             const QString& name);
    void SetFolderIcon(QTreeWidgetItem* folder);
    void Edited(QTreeWidgetItem* item, int column);
    CVorelDoc* Doc() const;
    QTreeWidget* m_tree;
    QTreeWidgetItem* m_project;
    QTreeWidgetItem* m_objects;
    QTreeWidgetItem* m_records;
    QTreeWidgetItem* m_models;
    QTreeWidgetItem* m_pictures;
    QTreeWidgetItem* m_results;
    QMenu* m_menu = nullptr;
    QTreeWidgetItem* m_currentSetup = nullptr; // never set: New Setup stays disabled
    int m_renaming = 0;
    bool m_filling = false;
    CProjectCommands m_commands;
    std::unique_ptr<KVPrintOptions> m_printOptions;
};

// The frame of the project window: titled with the project's title; closing it closes the
// project.
class CChildFrame : public CMDIChildFrame {
    Q_OBJECT
public:
    CChildFrame(CDocument* document, CView* view);
    void OnUpdateFrameTitle(const QString& documentTitle) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_shown = false;
};
