#pragma once
// How a window of a project registers with its document. A window implements CProjectWindow;
// the document opens windows through the factories registered for their kind, gives each its
// stored layout when it attaches, takes its layout back when it closes and at each save, and
// reopens the windows that were open at the last save.
#include <cstdint>
#include <functional>

#include "project/KVWindowPlacement.h"

class CView;
class CProjectDocument;
class KVIndTree;
class KVPictureRecord;
class KVReport;
class QString;

// The kinds of the layout records (kept as the project file numbers them), then the single
// windows, each of which has one record.
enum class WindowKind : int {
    Tree = 0,
    Caption = 1,
    Browser = 2,
    Picture = 3,
    Result = 4,
    Project = 5,
    Objects = 6,
    Records = 7,
};

class CProjectWindow {
public:
    virtual ~CProjectWindow() = default;
    // The placement of its frame now; false when it has no frame.
    virtual bool GetPlacement(KVWindowPlacement* placement) const = 0;
    virtual void SetPlacement(const KVWindowPlacement& placement) = 0;
    // Tree windows: the height of the text pane now, and the one its first sizing is to take.
    virtual int32_t TextPaneHeight() const { return 0; }
    virtual void SetTextPaneHeight(int32_t) {}
    // Shown normal and brought to the top.
    virtual void Activate() = 0;
    // Destroys the frame; the window leaves its document through CProjectDocument::WindowClosed.
    virtual void DestroyFrame() = 0;
    // The view of the window, when it is one (null in tests).
    virtual CView* View() { return nullptr; }
    // A tree window: the tree it shows; other windows show none.
    virtual KVIndTree* ShownTree() const { return nullptr; }
    // Edits the window holds go into what it shows (before a save).
    virtual void StoreEdits() {}
};

// What the document asks of the project window besides its layout.
class CProjectOutline {
public:
    virtual ~CProjectOutline() = default;
    // The project window itself, whose placement the project keeps.
    virtual CProjectWindow& Window() = 0;
    // Items whose expansion is stored: KVWindowLayouts::Expansion but the reserved one.
    virtual bool IsExpanded(int item) const = 0;
    virtual void SetExpanded(int item, bool expanded) = 0;
    // The top item's text.
    virtual void SetProjectName(const QString& name) = 0;
    // A tree, result or picture joined the project or was renamed; the window shows it.
    virtual void ItemsChanged() = 0;
    // One new tree, picture or result: its item is added, selected and shown.
    virtual void TreeAdded(KVIndTree*) { ItemsChanged(); }
    virtual void PictureAdded(KVPictureRecord*) { ItemsChanged(); }
    virtual void ResultAdded(KVReport*) { ItemsChanged(); }
    // The tree of the selected item under "Models", or null.
    virtual KVIndTree* SelectedTree() const { return nullptr; }
};

// The windows the document opens; a window family registers its factory once. A factory
// creates the window, attaches it to the document (CProjectDocument::AttachWindowLayout or
// AttachSingleWindow) and shows it; it answers null when the window cannot be made.
struct CWindowFactories {
    std::function<CProjectWindow*(CProjectDocument&, KVIndTree*)> tree;
    std::function<CProjectWindow*(CProjectDocument&, KVPictureRecord*)> picture;
    std::function<CProjectWindow*(CProjectDocument&, KVReport*)> result;
    std::function<CProjectWindow*(CProjectDocument&)> objects;
    std::function<CProjectWindow*(CProjectDocument&)> records;

    static CWindowFactories& Registered();
};
