#pragma once
// The upper pane of a tree window: the tree drawn through the drawing library, selected with
// the mouse and the keyboard, scrolled, printed and rebuilt after every edit. Its commands are
// the table of TreeCommands; this class only carries them out on the widgets.
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "graph/KVGrView.h"
#include "platform/CProjectWindowView.h"
#include "windows/tree/TreeCommands.h"

class CGrTextView;
class CPrintClient;
class CScrollView;
class CProjectDocument;
class KVGrManager;
class KVIndMotor;
class KVIndNode;
class KVIndTree;
class KVNode;
class KVTreeGrapher;
class QMenu;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QSplitter;

class CGrapherView : public CProjectWindowView, public KVGrView {
    Q_OBJECT
public:
    explicit CGrapherView(CProjectDocument* document, QWidget* parent = nullptr);
    ~CGrapherView() override;

    void SetTree(KVIndTree* tree);
    KVIndTree* GetTree() const { return m_tree; }
    void SetTextPane(CGrTextView* pane) { m_textPane = pane; }
    CGrTextView* TextPane() const { return m_textPane; }
    // The splitter whose lower row is the text pane (set by the frame).
    void SetSplitter(QSplitter* splitter) { m_splitter = splitter; }

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, int hint, CObject* hintObject) override;

    // Shared helpers of the commands.
    long GetSelectionCount() const;
    int GetSelectedNodes(std::vector<KVIndNode*>& nodes) const;
    void RecolorNodes();
    void RebuildDrawing(KVIndTree* tree, bool recolor);
    void SelectNode(KVIndNode* node, bool show);
    void ShowSelectionInfo();
    void FoldSelected(bool fold);
    TreeCmd::Selection SelectionState() const;

    // The tree commands: enable rule and execution.
    bool CommandEnabled(int id, TreeCmd::Asker asker = TreeCmd::Asker::Frame) const;
    void RunCommand(int id);
    // The work dialog of the command running now, or null (tests press "Stop Now" on it).
    class CWorkInProgressDlg* WorkDialog() const {
        return m_workDialog;
    }
    // The progress dialog of Copy Records while it runs, or null (tests press Cancel on it).
    class CProgressDlg* ProgressDialog() const {
        return m_progressDialog;
    }

    // Prints the tree on the device (a printer or a PDF writer); answers the page count, 0
    // when nothing could be printed. The printing flag is cleared however the job ends.
    int PrintTree(QPagedPaintDevice& device);
    // What the print and preview jobs of the window's Print and Print Preview commands call.
    CPrintClient& PrintClient() { return *m_printClient; }
    // The context menu with its items' states, as a right click shows it (not executed).
    QMenu* ContextMenu();

    // The tree's browser and caption windows, null while closed; they close with the view.
    QWidget* BrowserFrame() const { return m_browserFrame; }
    QWidget* CaptionFrame() const { return m_captionFrame; }
    void SetBrowserFrame(QWidget* frame) { m_browserFrame = frame; }
    void SetCaptionFrame(QWidget* frame) { m_captionFrame = frame; }

    KVTreeGrapher* Grapher() const { return m_grapher.get(); }
    KVGrManager* Manager() const { return m_manager.get(); }
    CScrollView* Canvas() const { return m_canvas; }

    // KVGrView.
    KVRect getClientRect() const override;
    KVPoint getScrollPosition() const override;
    void scrollToPosition(const KVPoint& p) override;
    void invalidate(bool erase) override;
    void prepareDC(QPainter& painter, const KVPrintInfo* info) override;

    // CProjectWindow.
    KVIndTree* ShownTree() const override { return m_tree; }
    int32_t TextPaneHeight() const override;
    // A stored height of 1 or less (a new window) gives the text pane room for a few lines.
    void SetTextPaneHeight(int32_t height) override;
    // The document frees the tree as soon as its windows are told to go, and the frame goes
    // later: the browser, caption and the document are dealt with now.
    void DestroyFrame() override;
    int32_t WantedTextPaneHeight() const { return m_wantedTextPane; }
    static constexpr int32_t kDefaultTextPane = 80;

    // Mouse and keys of the drawing, in view pixels.
    void MousePress(const QPoint& at, Qt::MouseButton button, Qt::KeyboardModifiers mods);
    void MouseMove(const QPoint& at);
    void MouseRelease(const QPoint& at);
    bool KeyPress(int key, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KVPoint DeviceToLogical(const QPoint& p) const;
    void UpdateScrollSizes();
    void ViewChanged();
    void Paint(QPainter& painter);
    void ShowErrors();
    void SelectAfterKey(KVNode* node);
    void CloseTreeWindows();
    // A print job: laid out for the printer at the beginning, a page at a time, laid out for
    // the screen again at the end, whatever ended the job.
    friend class CTreePrintClient;
    int BeginPrinting(QPainter& painter, const QPaintDevice& device);
    void PrintPage(QPainter& painter, int page);
    void EndPrinting();
    // Runs one engine call under the protected block; false when it threw.
    bool Protected(const std::function<void()>& call);

    void ExpandSelection(bool oneLevel);
    void ExpandTreeOneLevel(bool collapse);
    void CollapseSelection();
    void Group();
    void Ungroup();
    void ExpandSelectionWith();
    void ExpandSelectionWithNext();
    void CopyRecords();
    void Segment();
    void RenameNode();
    void RenameTree();

    KVIndTree* m_tree = nullptr;
    KVIndMotor* m_motor = nullptr;
    std::unique_ptr<KVGrManager> m_manager;
    std::unique_ptr<KVTreeGrapher> m_grapher;
    CGrTextView* m_textPane = nullptr;
    QSplitter* m_splitter = nullptr;
    CScrollView* m_canvas = nullptr;
    QMenu* m_menu = nullptr;
    CProjectDocument* m_doc;
    bool m_firstUpdate = true;
    int32_t m_wantedTextPane = kDefaultTextPane;
    // The page layout of the print job running now.
    const TreeCmd::PageLayout* m_pages = nullptr;
    TreeCmd::PageLayout m_pageLayout;
    std::unique_ptr<CPrintClient> m_printClient;
    int m_printerWidth = 0;
    int m_printerHeight = 0;
    class CWorkInProgressDlg* m_workDialog = nullptr;
    class CProgressDlg* m_progressDialog = nullptr;
    QPointer<QWidget> m_browserFrame;
    QPointer<QWidget> m_captionFrame;
};
