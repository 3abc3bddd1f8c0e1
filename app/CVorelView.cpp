/*
 * Shows the project as a tree of items and turns clicks, keys and commands on them into calls on
 * m_commands or the document. An item for a tree, picture or result carries its kind and a raw
 * pointer to the object, and ItemOf reads both back, so a command needs only the current item.
 * Such items arrive in bulk through ItemsChanged or singly through the Added methods, and AddItem
 * builds them. A label edit comes back to Edited as a change signal; m_filling is set while code
 * changes names, so that those changes aren't taken for the user's.
 */
#include "app/CVorelView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/CVorelDoc.h"
#include "engine/KVIndTree.h"
#include "platform/CLongOperation.h"
#include "platform/CPrintJob.h"
#include "platform/CVorelUpdateHint.h"
#include "platform/CommandIds.h"
#include "platform/DataText.h"
#include "platform/MakeOleFont.h"
#include "platform/VorelFlags.h"
#include "platform/VorelResources.h"
#include "project/KVPictureRecord.h"
#include "project/KVProject.h"
#include "project/KVReport.h"
#include "project/KVWindowLayouts.h"
#include "windows/project/CPrintProjectDlg.h"
#include "windows/project/CProjectPrintJob.h"
#include "windows/project/ProjectTexts.h"

namespace {
constexpr int kKindRole = Qt::UserRole;
// Holds the object's address as a quintptr. Folders never get this role, so ItemOf gives them a
// null data pointer.
constexpr int kDataRole = Qt::UserRole + 1;
constexpr int kProjectFont = 0; // of the project's six window fonts

QString folderName(int index) {
    return VorelRes::StringItem(ProjectIds::ProjectFolders, index);
}
} // namespace

// One hook shared by all views. While it is empty Print shows its own dialog; once set it is asked
// instead, and false counts as Cancel.
CVorelView::PrintDialog& CVorelView::PrintDialogHook() {
    static PrintDialog hook;
    return hook;
}

// Builds the fixed items first and connects the signals afterwards, so filling the outline here
// never reaches Edited. The view then registers with the document, and the destructor takes that
// back.
CVorelView::CVorelView(CVorelDoc* document) : CProjectWindowView(document), m_commands(document) {
    RegisterProjectTexts();
    setObjectName(QStringLiteral("ProjectView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setExpandsOnDoubleClick(false);
    // No click or key starts an edit by itself; OnRename opens the editor with editItem, after
    // CanRename has agreed.
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->installEventFilter(this);
    layout->addWidget(m_tree);
    m_project = new QTreeWidgetItem(m_tree);
    m_project->setData(0, kKindRole, int(ProjectItemKind::Root));
    // The name is an index into the ProjectFolders strings, not the folder's position: the calls
    // below pass 0, 1, 3, 4 and 5, skipping 2.
    const auto folder = [this](int name, ProjectItemKind kind) {
        auto* item = new QTreeWidgetItem(m_project, {folderName(name)});
        item->setData(0, kKindRole, int(kind));
        return item;
    };
    m_objects = folder(0, ProjectItemKind::Objects);
    m_records = folder(1, ProjectItemKind::Records);
    m_models = folder(3, ProjectItemKind::Models);
    m_pictures = folder(4, ProjectItemKind::Pictures);
    m_results = folder(5, ProjectItemKind::Results);
    QStyle* style = QApplication::style();
    m_objects->setIcon(0, style->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_records->setIcon(0, style->standardIcon(QStyle::SP_FileDialogListView));
    for (QTreeWidgetItem* f : {m_project, m_models, m_pictures, m_results})
        SetFolderIcon(f);
    resize(180, 250);

    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OpenItem(item); });
    connect(m_tree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* i) { SetFolderIcon(i); });
    connect(m_tree, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* i) { SetFolderIcon(i); });
    connect(m_tree, &QTreeWidget::itemChanged, this, &CVorelView::Edited);
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = m_tree->itemAt(at);
        if (!item) return;
        // The menu's commands act on the current item, so the item under the pointer becomes
        // current before the menu opens.
        m_tree->setCurrentItem(item);
        ContextMenu(item)->popup(m_tree->viewport()->mapToGlobal(at + QPoint(1, 1)));
    });

    const auto named = [this](CCmdUI& ui) {
        ui.Enable(CProjectCommands::IsNamedItem(ItemOf(m_tree->currentItem()).kind));
    };
    const auto tree = [this](CCmdUI& ui) { ui.Enable(GetSelectedTree() != nullptr); };
    OnCommand(ProjectCmd::View, [this] { OpenItem(m_tree->currentItem()); });
    OnCommand(ProjectCmd::Rename, [this] { OnRename(); });
    OnCommand(
        Cmd::RenameTree, [this] { OnRename(); }, tree);
    OnCommand(
        ProjectCmd::Duplicate, [this] { OnDuplicate(); }, named);
    OnCommand(
        ProjectCmd::Delete, [this] { OnDelete(); }, named);
    OnUpdateCommand(Cmd::DiscoverRules, tree);
    OnUpdateCommand(Cmd::WhatIf, tree);
    OnCommand(Cmd::FilePrint, [this] { Print(false); });
    OnCommand(Cmd::FilePrintPreview, [this] { Print(true); });
    OnCommand(Cmd::ModifyDisplayOptions, [this] { OnModifyDisplayOptions(); });
    if (document) document->SetProjectView(this);
}

CVorelView::~CVorelView() {
    // Clears the document's pointer only if it still names this view, so a view registered later
    // isn't dropped.
    if (CVorelDoc* doc = Doc(); doc && doc->ProjectView() == this) doc->SetProjectView(nullptr);
}

CVorelDoc* CVorelView::Doc() const {
    return qobject_cast<CVorelDoc*>(GetDocument());
}

// A null item gives an empty ProjectItem, so callers can pass currentItem() unchecked. The pointer
// isn't owned and is valid only while the object lives.
ProjectItem CVorelView::ItemOf(const QTreeWidgetItem* item) {
    if (!item) return {};
    return {ProjectItemKind(item->data(0, kKindRole).toInt()),
            reinterpret_cast<void*>(item->data(0, kDataRole).value<quintptr>())};
}

// Accepts a group's kind or the kind of an item inside it: Tree and Models both give m_models.
// Kinds without a case, such as Root, give the project item.
QTreeWidgetItem* CVorelView::Folder(ProjectItemKind kind) const {
    switch (kind) {
    case ProjectItemKind::Objects:
        return m_objects;
    case ProjectItemKind::Records:
        return m_records;
    case ProjectItemKind::Models:
    case ProjectItemKind::Tree:
        return m_models;
    case ProjectItemKind::Pictures:
    case ProjectItemKind::Picture:
        return m_pictures;
    case ProjectItemKind::Results:
    case ProjectItemKind::Result:
        return m_results;
    default:
        return m_project;
    }
}

// Maps the layout's item numbers to items. Objects and Records have no case here; an unknown
// number gives null, which IsExpanded reads as collapsed and SetExpanded ignores.
QTreeWidgetItem* CVorelView::Item(int item) const {
    switch (item) {
    case KVWindowLayouts::kModels:
        return m_models;
    case KVWindowLayouts::kPictures:
        return m_pictures;
    case KVWindowLayouts::kResults:
        return m_results;
    case KVWindowLayouts::kProjectItem:
        return m_project;
    default:
        return nullptr;
    }
}

void CVorelView::SetFolderIcon(QTreeWidgetItem* folder) {
    if (folder != m_project && folder != m_models && folder != m_pictures && folder != m_results)
        return;
    QStyle* style = QApplication::style();
    folder->setIcon(0, style->standardIcon(folder->isExpanded() ? QStyle::SP_DirOpenIcon
                                                                : QStyle::SP_DirClosedIcon));
}

bool CVorelView::IsExpanded(int item) const {
    QTreeWidgetItem* i = Item(item);
    return i && i->isExpanded();
}

void CVorelView::SetExpanded(int item, bool expanded) {
    if (QTreeWidgetItem* i = Item(item)) i->setExpanded(expanded);
}

void CVorelView::SetProjectName(const QString& name) {
    QString title = name;
    title.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (title.endsWith(QLatin1Char('\\')))
        title.chop(1);
    m_filling = true;
    m_project->setText(0, title);
    m_filling = false;
}

QTreeWidgetItem* CVorelView::AddItem(QTreeWidgetItem* folder, ProjectItemKind kind, void* data,
                                     const QString& name) {
    // The flag is saved and restored rather than cleared, because ItemsChanged calls this in a
    // loop with it already set and needs it to stay set. An item given a folder joins the tree at
    // once, so the setters below raise change signals that the flag must silence.
    const bool filling = m_filling;
    m_filling = true;
    auto* item = new QTreeWidgetItem(folder, {name});
    item->setData(0, kKindRole, int(kind));
    item->setData(0, kDataRole, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
    // Folders lack this flag, so Qt won't open an editor on their labels.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    QStyle* style = QApplication::style();
    item->setIcon(0, style->standardIcon(kind == ProjectItemKind::Tree ? QStyle::SP_FileIcon
                                         : kind == ProjectItemKind::Picture
                                             ? QStyle::SP_DesktopIcon
                                             : QStyle::SP_FileDialogContentsView));
    m_filling = filling;
    return item;
}

QTreeWidgetItem* CVorelView::AddTreeItem(KVIndTree* tree, const QString& name) {
    QTreeWidgetItem* item = AddItem(m_models, ProjectItemKind::Tree, tree, name);
    m_models->setExpanded(true);
    return item;
}

QTreeWidgetItem* CVorelView::AddSetupItem(KVIndPreferences* setup, const QString& name) {
    CVorelDoc* doc = Doc();
    KVProject* project = doc ? doc->GetProject() : nullptr;
    if (!setup || !project) return nullptr;
    std::string stored;
    QStringToData(name, &stored);
    QTreeWidgetItem* item =
        AddItem(static_cast<QTreeWidgetItem*>(nullptr), ProjectItemKind::Setup, setup, name);
    item->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon));
    m_tree->addTopLevelItem(item);
    m_tree->setCurrentItem(item);
    OnRename(); // refused: only trees, pictures and results are renamed here
    project->AddSetup(setup, stored.c_str());
    m_tree->setCurrentItem(item);
    OnSetAsCurrentSetup();
    return item;
}

bool CVorelView::OnSetAsCurrentSetup() {
    // The bold state comes from the item that was current; without one nothing changes.
    return m_currentSetup != nullptr;
}

QTreeWidgetItem* CVorelView::AddPictureItem(KVPictureRecord* picture, const QString& name) {
    QTreeWidgetItem* item = AddItem(m_pictures, ProjectItemKind::Picture, picture, name);
    m_pictures->setExpanded(true);
    return item;
}

QTreeWidgetItem* CVorelView::AddResultItem(KVReport* result, const QString& name) {
    QTreeWidgetItem* item = AddItem(m_results, ProjectItemKind::Result, result, name);
    m_results->setExpanded(true);
    return item;
}

namespace {
void selectShown(QTreeWidget* tree, QTreeWidgetItem* item) {
    if (!item) return;
    tree->setCurrentItem(item);
    tree->scrollToItem(item);
}
} // namespace

void CVorelView::TreeAdded(KVIndTree* tree) {
    if (tree) selectShown(m_tree, AddTreeItem(tree, DataToQString(tree->getName())));
}

void CVorelView::PictureAdded(KVPictureRecord* picture) {
    if (picture) selectShown(m_tree, AddPictureItem(picture, DataToQString(picture->getName())));
}

void CVorelView::ResultAdded(KVReport* result) {
    if (result) selectShown(m_tree, AddResultItem(result, DataToQString(result->getName())));
}

// Rebuilds the three groups from the project's lists. The old items are deleted, so an item
// pointer taken from a group before this call must not be used after it; the folders themselves
// stay. Without a project the groups end up empty.
void CVorelView::ItemsChanged() {
    m_filling = true;
    for (QTreeWidgetItem* group : {m_models, m_pictures, m_results})
        qDeleteAll(group->takeChildren());
    CVorelDoc* doc = Doc();
    KVProject* project = doc ? doc->GetProject() : nullptr;
    if (project) {
        for (int32_t i = 0; i < project->GetTreeCount(); ++i)
            AddItem(m_models, ProjectItemKind::Tree, project->GetTree(i),
                    DataToQString(project->GetTree(i)->getName()));
        for (int32_t i = 0; i < project->GetPictureCount(); ++i)
            AddItem(m_pictures, ProjectItemKind::Picture, project->GetPicture(i),
                    DataToQString(project->GetPicture(i)->getName()));
        for (int32_t i = 0; i < project->GetResultCount(); ++i)
            AddItem(m_results, ProjectItemKind::Result, project->GetResult(i),
                    DataToQString(project->GetResult(i)->getName()));
    }
    for (QTreeWidgetItem* group : {m_models, m_pictures, m_results})
        SetFolderIcon(group);
    m_filling = false;
}

void CVorelView::OnInitialUpdate() {
    CVorelDoc* doc = Doc();
    if (!doc) return;
    if (KVProject* project = doc->GetProject()) {
        QFont font;
        const KVLogFont shown = project->GetShownFont(kProjectFont);
        MakeOleFont(&font, &shown);
        m_tree->setFont(font);
    }
    // The document's title, extension and all, until a save names the project.
    SetProjectName(doc->GetTitle());
    // The outline is filled and its root opened before ApplyExpansion and RestoreWindows, so both
    // find the items in place.
    ItemsChanged();
    m_project->setExpanded(true);
    doc->ApplyExpansion();
    doc->RestoreWindows();
}

void CVorelView::OnUpdate(CView* sender, int hint, CObject* hintObject) {
    if (hint == UpdateCode::FontsChanged && !hintObject) {
        CVorelDoc* doc = Doc();
        if (KVProject* project = doc ? doc->GetProject() : nullptr) {
            QFont font;
            const KVLogFont shown = project->GetShownFont(kProjectFont);
            MakeOleFont(&font, &shown);
            m_tree->setFont(font);
        }
    }
    if (hint == UpdateCode::TreeRenamed || hint == UpdateCode::NamesChanged) {
        // Every tree item takes its tree's name, shown or inside a collapsed folder.
        m_filling = true;
        for (int i = 0; i < m_models->childCount(); ++i) {
            QTreeWidgetItem* item = m_models->child(i);
            if (auto* tree = static_cast<KVIndTree*>(ItemOf(item).data))
                item->setText(0, DataToQString(tree->getName()));
        }
        m_filling = false;
    }
    CView::OnUpdate(sender, hint, hintObject);
}

QTreeWidgetItem* CVorelView::GetSelectedFolder() const {
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item) return nullptr;
    if (item == m_objects || item == m_records) return item;
    // The project and the group folders themselves give null: with Models selected the parent is
    // m_project, which isn't one of the three. OnDuplicate then does nothing.
    QTreeWidgetItem* parent = item->parent();
    if (parent == m_models || parent == m_pictures || parent == m_results) return parent;
    return nullptr;
}

void CVorelView::OnModifyDisplayOptions() {
    CVorelDoc* doc = Doc();
    KVProject* project = doc ? doc->GetProject() : nullptr;
    if (!project) return;
    // A selected tree has its own options; anything else edits the project's defaults.
    if (KVIndTree* tree = GetSelectedTree())
        doc->ModifyDisplayOptions(tree->getTreePreferences(), tree);
    else
        doc->ModifyDisplayOptions(project->GetDisplayDefaults(), nullptr);
}

KVIndTree* CVorelView::GetSelectedTree() const {
    const ProjectItem item = ItemOf(m_tree->currentItem());
    return item.kind == ProjectItemKind::Tree ? static_cast<KVIndTree*>(item.data) : nullptr;
}

void CVorelView::OpenItem(QTreeWidgetItem* item) {
    m_commands.Open(ItemOf(item));
}

void CVorelView::OnRename() {
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item || !CProjectCommands::CanRename(ItemOf(item))) return;
    m_renaming = 1;
    // Returns once the editor is open; the typed name comes later, through itemChanged, to Edited.
    m_tree->editItem(item, 0);
    m_renaming = 0;
}

// Takes the user's new label to the project. Qt signals a change of icon or flags in the same way
// as a change of text, so changes made under m_filling, those on folders and labels equal to the
// stored name are dropped first.
void CVorelView::Edited(QTreeWidgetItem* item, int) {
    if (m_filling || !item) return;
    const ProjectItem project = ItemOf(item);
    if (!CProjectCommands::IsNamedItem(project.kind)) return; // an icon changed, say
    if (item->text(0) == m_commands.Name(project)) return;
    const QString typed = item->text(0);
    const CProjectCommands::RenameResult result = m_commands.Rename(project, typed);
    m_filling = true;
    item->setText(0, m_commands.Name(project)); // the name kept, as stored
    m_filling = false;
    if (result == CProjectCommands::Refused) {
        // Another try at once, as after any refused name.
        QTimer::singleShot(0, this, [this, item] {
            // Runs from the event loop, once the signal that brought the refused name has
            // returned, so the new editor doesn't open in the middle of the old edit. OnRename
            // edits the current item, hence the selection first.
            m_tree->setCurrentItem(item);
            OnRename();
        });
    }
}

void CVorelView::OnDuplicate() {
    QTreeWidgetItem* folder = GetSelectedFolder();
    // GetSelectedFolder returns Objects and Records as themselves, so they are ruled out here.
    // Otherwise the copy goes to the end of the original's folder, and the original stays
    // selected.
    if (!folder || folder == m_objects || folder == m_records) return;
    const ProjectItem copy = m_commands.Duplicate(ItemOf(m_tree->currentItem()));
    if (!copy.data) return;
    AddItem(folder, copy.kind, copy.data, m_commands.Name(copy));
    folder->setExpanded(true);
}

// The object goes first and its item only if Delete agrees, so a refusal keeps the item. The
// neighbour above then becomes current: with items 0 to 3, deleting 2 selects 1. Deleting the
// first of several leaves the choice to Qt; deleting the only one closes its folder and selects
// that.
void CVorelView::OnDelete() {
    QTreeWidgetItem* item = m_tree->currentItem();
    const ProjectItem project = ItemOf(item);
    // Has to turn down the empty ProjectItem that a null current item gives, as item is used right
    // after.
    if (!CProjectCommands::CanDelete(project)) return;
    QTreeWidgetItem* folder = item->parent();
    const int at = folder->indexOfChild(item);
    if (!m_commands.Delete(project)) return;
    delete item;
    if (folder->childCount() > 0) {
        if (at > 0) m_tree->setCurrentItem(folder->child(at - 1));
    } else {
        folder->setExpanded(false);
        SetFolderIcon(folder);
        m_tree->setCurrentItem(folder);
    }
}

QMenu* CVorelView::ContextMenu(QTreeWidgetItem* item) {
    if (!m_menu) {
        m_menu = new QMenu(this);
        const auto add = [this](const QString& text, int id) {
            QAction* a = m_menu->addAction(text);
            a->setData(id);
            connect(a, &QAction::triggered, this, [this, id] {
                // This view is asked first; a command it doesn't take goes on to the document.
                if (!OnCmdMsg(id, nullptr)) {
                    if (CVorelDoc* doc = Doc()) doc->OnCmdMsg(id, nullptr);
                }
            });
        };
        add(QStringLiteral("&View"), ProjectCmd::View);
        add(QStringLiteral("&Rename"), ProjectCmd::Rename);
        add(QStringLiteral("D&elete"), ProjectCmd::Delete);
        m_menu->addSeparator();
        add(QStringLiteral("Modify &Building Options..."), Cmd::ModifyBuildingOptions);
        add(QStringLiteral("Modify &Display Options..."), Cmd::ModifyDisplayOptions);
    }
    const bool named = CProjectCommands::IsNamedItem(ItemOf(item).kind);
    for (QAction* a : m_menu->actions()) {
        const int id = a->data().toInt();
        if (id == ProjectCmd::Rename || id == ProjectCmd::Delete) a->setEnabled(named);
        if (id == Cmd::ModifyDisplayOptions) a->setEnabled(true);
    }
    return m_menu;
}

// The dialog works on a copy, so Cancel leaves the stored choices alone. The copy starts from the
// last confirmed choices, or from defaults the first time, except that buildingOptions and setups
// go back to 0 on each call. Confirmed choices are stored before the job runs, so they stay
// whatever becomes of the printing.
void CVorelView::Print(bool preview) {
    CVorelDoc* doc = Doc();
    KVProject* project = doc ? doc->GetProject() : nullptr;
    if (!project) return;
    KVPrintOptions choices = m_printOptions ? *m_printOptions : KVPrintOptions{};
    choices.buildingOptions = 0;
    choices.setups = 0;
    auto& dialog = PrintDialogHook();
    if (dialog) {
        if (!dialog(&choices, preview)) return;
    } else {
        CPrintProjectDlg ask(&choices, preview ? 1 : 0, 0, this);
        if (ask.DoModal() != 1) return;
    }
    m_printOptions = std::make_unique<KVPrintOptions>(choices);
    CProjectPrintJob job(project, choices);
    if (preview)
        PrintJob::Preview(job, this);
    else
        PrintJob::Print(job, this);
}

// Return and Enter open the current item and Delete deletes it; returning true keeps the tree from
// handling the key as well. While an editor is open on the current item keys get normal handling,
// so Delete during a rename can't remove the object.
bool CVorelView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tree && event->type() == QEvent::KeyPress &&
        !m_tree->isPersistentEditorOpen(m_tree->currentItem())) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OpenItem(m_tree->currentItem());
            return true;
        }
        if (key == Qt::Key_Delete) {
            OnDelete();
            return true;
        }
    }
    return CProjectWindowView::eventFilter(watched, event);
}

CChildFrame::CChildFrame(CDocument* document, CView* view) : CMDIChildFrame(document, view) {
    gProjectClosing = 0;
    resize(180, 250);
    move(7, 7);
}

void CChildFrame::showEvent(QShowEvent* event) {
    // The work area places every window it is given; the project's first place is (7, 7)
    // unless the project stored one.
    if (!m_shown && !HasGivenPlacement(this)) move(7, 7);
    // Only the first show places the window; a later one keeps it where the user has moved it.
    m_shown = true;
    CMDIChildFrame::showEvent(event);
}

void CChildFrame::OnUpdateFrameTitle(const QString& documentTitle) {
    if (gProjectClosing) return;
    setWindowTitle(documentTitle);
}

// The event is refused in every case, so Qt doesn't close this window itself; that is left to the
// document's OnCloseDocument. While a long operation runs nothing more happens. gProjectClosing is
// set before the document is called, so OnUpdateFrameTitle ignores title changes during the
// closing; the next frame's constructor clears it.
void CChildFrame::closeEvent(QCloseEvent* event) {
    // The project window closes the whole project.
    event->ignore();
    if (CLongOperation::Running()) return;
    gProjectClosing = 1;
    CView* view = GetActiveView();
    if (CDocument* doc = view ? view->GetDocument() : nullptr) doc->OnCloseDocument();
}
