/*
 * Declares the abstract base of the graph views, together with the event, handler and edge records
 * used around it. Subclasses supply node building, sizing, layout, painting and hit testing
 * through the pure virtuals, while the base keeps the settings, selection, drag and scroll state
 * they share. Input arrives as a KVEvent in dispatchEvent, and handlers are kept as records of
 * type, function and user pointer. A drag is set up by one of the install methods and then
 * reported by phase, with its current, previous and start points. Many inline setters only store a
 * value, so the caller decides when to lay out or redraw.
 */
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "graph/KVColor.h"
#include "graph/KVDragContext.h"
#include "graph/KVFontStyle.h"
#include "graph/KVNode.h"
#include "util/KVRect.h"

// _KVNode is the host record that supplies label, colours and chart; KVNode is its box in a view.
// One host can have several KVNodes, chained through the host.
class _KVNode;
class KVGrDevice;
class KVGrManager;
class KVNode;

enum KVSelectionMode { KVSelectNone = 0, KVSelectSingle = 1, KVSelectMultiple = 2 };
enum KVOrientation { KVVertical = 0, KVHorizontal = 1 };
// These are consecutive values, not bits: 3 is a pointer move, not down and up combined, so
// compare them with ==.
enum KVEventType {
    KVEvtNone = 0,
    KVEvtPointerDown = 1,
    KVEvtPointerUp = 2,
    KVEvtPointerMove = 3,
    KVEvtKey = 4
};

// Modifier bit that makes a selection additive.
constexpr int KVEvtAdditive = 0x8;

// The node pointer is borrowed, never deleted by the event. dispatchEvent takes the event by
// non-const reference and can complete it, whereas handlers receive it const.
struct KVEvent {
    KVEventType type = KVEvtNone;
    KVPoint point;
    int part = -1; // KVPointerPart, -1 until known
    KVNode* node = nullptr;
    int modifiers = 0;
    int action = 0; // the standard handler knows 1 (select) and 4 (drag)
};

using KVEvtHandler = void (*)(const KVEvent&, void*);

struct KVEvtHandlerRecord {
    KVEventType type;
    KVEvtHandler fn;
    void* user;
    // Equality covers all three fields, so one function installed for the same type with two
    // different user pointers makes two distinct records.
    bool operator==(const KVEvtHandlerRecord&) const = default;
};

struct KVEdge {
    KVNode* from = nullptr;
    KVNode* to = nullptr;
};

// A graph shown in a scroll view: display settings, the selection, event handlers, the drag in
// progress, scrolling of the global view and the geometry of the overview.
class KVGrapher {
public:
    using CloseHandler = void (*)(KVGrapher*, void*);

    KVGrapher(KVGrManager* manager, void* userLabelData);
    virtual ~KVGrapher();
    // Copying is barred because the class holds raw pointers to nodes, the manager and the drag
    // context, which two graphers would then share.
    KVGrapher(const KVGrapher&) = delete;
    KVGrapher& operator=(const KVGrapher&) = delete;

    virtual void remake(_KVNode* root) = 0;
    virtual bool isTreeGrapher() const { return false; }
    virtual bool isGraphGrapher() const { return false; }
    virtual long getNumNodes() const = 0;
    virtual void calcNodesSize() = 0;
    virtual void updateNodes() = 0;
    virtual void layout() = 0;
    virtual void calcBounds() = 0;
    virtual void refresh();
    virtual void redraw();
    virtual void draw() = 0;
    virtual void drawReduced() = 0;
    virtual void redrawReduced();
    virtual void updateDrawing();
    // The hooks with empty bodies are optional: a subclass overrides just those it needs, while
    // the pure virtuals must be supplied before it can be instantiated.
    virtual void copyScroll(const KVPoint&) {}
    virtual void drawEdge(KVNode*, KVNode*) {}
    virtual void drawEdges(long, KVNode**) {}
    virtual void eraseEdge(KVNode*, KVNode*) {}
    virtual void eraseEdges(long, KVNode**) {}
    virtual void doPrint() {}
    // A subclass that overrides one findNode hides the other overloads, including the (int, int)
    // one, when called through the subclass type, unless it adds a using-declaration.
    virtual KVNode* findNode(const _KVNode* host) = 0;
    virtual KVNode* findNode(const KVPoint& p) = 0;
    virtual void killNode(KVNode* node) = 0;
    virtual void createNode(_KVNode*, int) = 0;
    virtual void joinNodes(KVNode*, KVNode*) = 0;
    virtual void splitNodes(KVNode*, KVNode*) = 0;
    virtual void collapse(KVNode*) {}
    virtual void getCollapsedNodes(std::vector<_KVNode*>&) {}
    virtual void restoreCollapsedNodes(const std::vector<_KVNode*>&) {}
    virtual void showSelection(int scroll);
    virtual void updateSelection(KVRect& r, int inside) = 0;
    virtual int getPointerPart(const KVPoint& p, KVNode** node);
    virtual void dispatchEvent(KVEvent& ev);
    // The default returns null, so callers must test the result before using it.
    virtual KVGrapher* createSubTree(const char*, KVNode*, long) { return nullptr; }
    virtual bool isSubTree() const { return false; }
    virtual void drawScrollRectDrag();
    virtual void drawScrollRect();
    virtual void drawSelectionGhost(const KVPoint& offset);
    virtual void drawRectGhost(const KVPoint& a, const KVPoint& b);
    virtual void drawLineGhost(const KVPoint& a, const KVPoint& b);
    virtual KVNode* construct(KVNode* parent, _KVNode* host) = 0;
    virtual KVNode* newNode(KVNode* parent, _KVNode* host) = 0;
    // The callback is a plain function pointer and cannot capture anything; state for the walk has
    // to travel through the long argument.
    virtual void forEachNode(void (*fn)(KVNode*, long), long user) = 0;

    const char* getName() const { return m_name.c_str(); }
    // Null becomes an empty name, so getName never returns null. The pointer getName gave out
    // earlier may dangle after this call.
    void setName(const char* name) { m_name = name ? name : ""; }
    KVNode* getRoot() const { return m_root; }
    KVGrManager* getGrafPort() const { return m_manager; }
    KVGrDevice* getWindow() const;
    const KVFontStyle& getLabelFont() const { return m_labelFont; }
    void setLabelFont(const KVFontStyle& font);
    const KVDrawingStyle& getEdgeStyle() const { return m_edgeStyle; }
    void setEdgeStyle(const KVDrawingStyle& style);
    const KVDrawingStyle& getLineStyle() const { return m_lineStyle; }
    // Stores the style only; it neither sets the dirty flag nor repaints.
    void setLineDrawing(const KVDrawingStyle& style) { m_lineStyle = style; }
    int getBorder() const { return m_border; }
    void setBorder(int border);
    int getInsideBorder() const { return m_insideBorder; }
    void setInsideBorder(int b) { m_insideBorder = b; }
    int getSeparationSpace() const { return m_separation; }
    void setSeparationSpace(int s);
    KVOrientation getOrientation() const { return m_orientation; }
    void setOrientation(KVOrientation o);
    const KVRect& getGraphBounds() const { return m_bounds; }
    const KVRect& getGlobalWRect() const { return m_visible; }
    void setGlobalWRect(const KVRect& r) { m_visible = r; }
    const KVRect& getReducedScrollRect() const { return m_reducedScroll; }
    const KVPoint& getScrollPoint() const { return m_scroll; }
    // Records the scroll point and nothing more: no widget is moved from here.
    void scrollGlobalView(const KVPoint& p) { m_scroll = p; }
    float getReducedXScale() const { return m_rsx; }
    float getReducedYScale() const { return m_rsy; }
    void setDirty() { m_dirty = 1; }
    int getDirty() const { return m_dirty; }

    // This is the live list, not a copy. A loop that selects or unselects while walking it can
    // invalidate its own iterators, so iterate over a copy in that case.
    const std::vector<KVNode*>& getSelection() const { return m_selection; }
    long getSelectionCount() const { return long(m_selection.size()); }
    KVNode* getSelectedNode(long i) const;
    bool isSelected(const KVNode* n) const;
    KVSelectionMode getSelectionMode() const { return m_selectionMode; }
    // Leaves the present selection alone: with three nodes selected, switching to KVSelectSingle
    // still leaves three in the list.
    void setSelectionMode(KVSelectionMode m) { m_selectionMode = m; }
    int getKillMode() const { return m_killMode; }
    void setKillMode(int m) { m_killMode = m; }
    void setRootFocus(int v) { m_rootFocus = v; }
    int getRootFocus() const { return m_rootFocus; }
    void setKeepScroll(int v) { m_keepScroll = v; }
    int getKeepScroll() const { return m_keepScroll; }
    void setAutoRefresh(int v) { m_autoRefresh = v; }
    int getAutoRefresh() const { return m_autoRefresh; }
    void setAutoSelect(int v) { m_autoSelect = v; }
    int getAutoSelect() const { return m_autoSelect; }
    int getAutoLayout() const { return m_autoLayout; }
    void setAutoLayout(int v) { m_autoLayout = v; }
    // The lock is a flag, not a counter: after two calls to lock, a single unlock releases it.
    void lock() { m_locked = 1; }
    void unlock() { m_locked = 0; }
    void setLocked(int v) { m_locked = v; }
    int getLocked() const { return m_locked; }
    void setUserData(void* d) { m_userData = d; }
    void* getUserData() const { return m_userData; }
    void setUserLabelData(void* d) { m_userLabelData = d; }
    void* getUserLabelData() const { return m_userLabelData; }
    // Overwrites the pointer without deleting the former context, so its owner must deal with that
    // one before or after the call.
    void setMouseDrag(KVDragContext* d) { m_mouseDrag = d; }
    KVDragContext* getMouseDrag() const { return m_mouseDrag; }
    void setDrawWhileScrolling(int v) { m_drawWhileScrolling = v; }
    int getDrawWhileScrolling() const { return m_drawWhileScrolling; }
    // Also a reference to the live list; installing or removing a handler while iterating over it
    // can invalidate the iterators.
    const std::vector<KVEvtHandlerRecord>& getEvtHandlers() const { return m_handlers; }
    bool isRealized() const;
    // Wraps the coordinates in a KVPoint and goes through the virtual hit test, so subclasses
    // implement only the point form.
    KVNode* findNode(int x, int y) { return findNode(KVPoint(x, y)); }

    void endLayout();
    void updateNode(_KVNode* host);
    void centerNode(_KVNode* host);

    void select(const KVPoint& p);
    void addSelect(const KVPoint& p);
    void unSelect(const KVPoint& p);
    void removeSelect(const KVPoint& p);
    void toggleSelect(const KVPoint& p);
    void toggleAddSelect(const KVPoint& p);
    void select(KVNode* n);
    void selectOne(KVNode* n);
    void unSelect(KVNode* n);
    void clearSelection();
    void killSelection();
    void selectDescendants(KVNode* n);
    void selectAncestors(KVNode* n);
    void moveSelection(KVPoint d, int redraw);
    // Copies the pointers, not the nodes. A node deleted later must leave this list as well as the
    // current selection, which is what forgetNodes is for.
    void saveSelection() { m_savedSelection = m_selection; }
    const std::vector<KVNode*>& getSavedSelection() const { return m_savedSelection; }
    KVPointerPart findNodePart(KVNode* n, const KVPoint& p);

    void installEvtHandler(KVEvtHandler fn, KVEventType type, void* user);
    void removeEvtHandler(KVEvtHandler fn, KVEventType type, void* user);
    // There is one slot, so a second call replaces the earlier handler, unlike event handlers,
    // which accumulate in a list.
    void setCloseHandler(CloseHandler fn, void* user) {
        m_closeHandler = fn;
        m_closeData = user;
    }
    void callCloseHandler();
    void standardSelect(const KVEvent& ev, KVDragCallback end);

    void installDragSel(KVDragCallback move, KVDragCallback end, const KVPoint& start);
    void installDragRect(KVDragCallback move, KVDragCallback end, const KVPoint& start);
    void installDragLine(KVDragCallback move, KVDragCallback end, const KVPoint& start);
    void dragSelection(int phase, KVDragCallback cb, const KVPoint& current,
                       const KVPoint& previous, const KVPoint& start);
    void dragRect(int phase, KVDragCallback cb, const KVPoint& current, const KVPoint& previous,
                  const KVPoint& start);
    void dragLine(int phase, KVDragCallback cb, const KVPoint& current, const KVPoint& previous,
                  const KVPoint& start);
    using GhostFn = void (KVGrapher::*)(const KVPoint&, const KVPoint&);
    // The ghost is a pointer to member taking two points, which fits drawRectGhost and
    // drawLineGhost but not drawSelectionGhost with its single offset. Calls through such a
    // pointer stay virtual, so a subclass's override is the one used.
    void dragGhost(int phase, KVDragCallback cb, const KVPoint& current, const KVPoint& previous,
                   const KVPoint& start, GhostFn ghost);
    void dragScroll(int phase, KVDragCallback cb, const KVPoint& current, const KVPoint& previous,
                    const KVPoint& start);
    // The standard drag functions are static, so they have no this and receive the grapher as g.
    static void standardDragSel(KVGrapher* g, const KVPoint& current, const KVPoint& previous,
                                const KVPoint& start);
    static void standardDragRect(KVGrapher* g, const KVPoint& current, const KVPoint& previous,
                                 const KVPoint& start);
    static void standardDragRectEnd(KVGrapher* g, const KVPoint& current, const KVPoint& previous,
                                    const KVPoint& start);
    // The ghost of the drag in progress, redrawn at the end of every paint of the global view.
    void drawDragGhost();

    void closestScroll(KVPoint& p) const;
    void focusOn(KVNode* n);
    void minimizeScrollSelection();
    void updateReduction(const KVRect& r);
    void updateReduction();
    void updateScrollRect();

protected:
    // A drawing bracket of the manager for the length of a scope.
    class DrawingBracket {
    public:
        explicit DrawingBracket(KVGrManager* m);
        ~DrawingBracket();
        // A copy would run the destructor a second time for the same bracket.
        DrawingBracket(const DrawingBracket&) = delete;
        DrawingBracket& operator=(const DrawingBracket&) = delete;
        KVGrDevice* device() const;

    private:
        KVGrManager* m_manager;
    };

    void setWindowName(const char*) {}
    void setReducedName(const char*) {}
    void setGrafFonts() {}
    void closeGraphic() {}
    // Removes deleted nodes from both selections without touching their hosts.
    void forgetNodes(const std::unordered_set<KVNode*>& gone);
    bool hasReducedView() const;
    void placeScrollRect(const KVPoint& viewScroll);

    KVNode* m_root = nullptr;
    // Both selections hold plain pointers, which dangle if a node is deleted without being removed
    // from them first.
    std::vector<KVNode*> m_selection;
    std::vector<KVNode*> m_savedSelection;
    KVRect m_bounds;
    KVRect m_visible;
    KVRect m_reducedScroll;
    KVPoint m_scroll;
    // Both reduction scales start at zero, so nothing may divide by them until they have been
    // computed.
    float m_rsx = 0.0f;
    float m_rsy = 0.0f;
    KVFontStyle m_labelFont;
    KVDrawingStyle m_edgeStyle;
    KVDrawingStyle m_lineStyle;
    int m_border = 4;
    int m_separation = 20;
    int m_insideBorder = 3;
    int m_dirty = 0;
    KVDragContext* m_mouseDrag = nullptr;
    KVDragCallback m_pendingEnd = nullptr;
    // This pointer and the label data have no default initialiser, so the constructor must set
    // both.
    KVGrManager* m_manager;
    void* m_userLabelData;
    void* m_userData = nullptr;
    KVSelectionMode m_selectionMode = KVSelectMultiple;
    KVOrientation m_orientation = KVHorizontal;
    // These settings are ints with defaults: layout, kill mode, root focus, refresh and selection
    // start at 1, while keep-scroll, the lock and drawing while scrolling start at 0.
    int m_autoLayout = 1;
    int m_killMode = 1;
    int m_rootFocus = 1;
    int m_keepScroll = 0;
    int m_autoRefresh = 1;
    int m_autoSelect = 1;
    int m_locked = 0;
    int m_drawWhileScrolling = 0;

private:
    void reselect(KVNode* n, bool on);

    // Private, so that subclasses also go through setName and its handling of null.
    std::string m_name;
    std::vector<KVEvtHandlerRecord> m_handlers;
    CloseHandler m_closeHandler = nullptr;
    void* m_closeData = nullptr;
};
