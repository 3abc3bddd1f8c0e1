/*
 * Base for the boxes a grapher shows, where one box can stand for one host node. Position, size
 * and hit tests work on m_bounds in graph units, before scrolling or scaling. The parent and child
 * links are pure virtual, so a subclass stores them. When a tree is folded, its grapher calls
 * update, then calcSize, then places the box, because a changed label can change the size and the
 * size decides the place; draw, print and drawSmall then show the box on the window, the printer
 * and the reduced view.
 */
#pragma once

#include <cstdint>

#include "util/KVRect.h"

class _KVNode;
class KVBarChart;
class KVFontStyle;
class KVGrDevice;

// Where a point falls on a node; graphers take 3 to 5 alike as a hit on a node.
enum KVPointerPart { KVPartNone = 0, KVPartNode = 3, KVPartLabel = 5 };
// Highlighting: 0 off, anything else on.
using KVLight = int;

// The box that shows one host node: its label, the label's table geometry and its rectangle.
// The host is read and written only through _KVNode. Host and drawn node forget each other when
// either is destroyed, so neither is left pointing at freed memory.
class KVNode {
public:
    static constexpr int kFoldMarkerWidth = 9;
    static constexpr int kBorderBand = 3;
    static constexpr int kEmptySize = 24;

    // The host may be null: a grapher made for part of a tree hangs it under a root that shows no
    // host.
    KVNode(void* userLabelData, _KVNode* host);
    virtual ~KVNode();
    // A copy would share the label pointer and carry same-host links that no neighbour points back
    // to.
    KVNode(const KVNode&) = delete;
    KVNode& operator=(const KVNode&) = delete;

    virtual void calcSize(KVGrDevice* dev);
    virtual KVPointerPart findPart(KVGrDevice* dev, const KVPoint& p);
    virtual void collapse() = 0;
    virtual void expand() = 0;
    virtual void hilite(KVGrDevice* dev, KVLight light, int redraw);
    virtual void update(KVGrDevice* dev, void* userLabelData);
    virtual void draw(KVGrDevice* dev);
    virtual void redraw(KVGrDevice* dev);
    virtual void redrawBordure(KVGrDevice* dev);
    virtual void redrawBordurePrint(KVGrDevice* dev);
    virtual void drawSmall(KVGrDevice* dev);
    virtual void drawGhost(KVGrDevice* dev);
    virtual void print(KVGrDevice* dev);
    virtual bool isTreeNode() const { return false; }
    virtual bool isEndLevelNode() const { return false; }
    virtual bool isGraphNode() const { return false; }
    virtual bool isGraphBox() const { return false; }
    virtual bool isDummy() const { return false; }
    virtual long nParents() const = 0;
    virtual long nChildren() const = 0;
    virtual KVNode* getParent(long i) const = 0;
    virtual KVNode* getChild(long i) const = 0;
    virtual bool isParentOf(const KVNode* n) const = 0;
    virtual bool isChildOf(const KVNode* n) const = 0;
    virtual void removeChild(KVNode* n) = 0;
    virtual void removeParent(KVNode* n) = 0;
    virtual void addChild(KVNode* n) = 0;
    virtual void addParent(KVNode* n) = 0;

    int getX() const { return m_bounds.left; }
    int getY() const { return m_bounds.top; }
    KVPoint getPosition() const { return m_bounds.lefTop(); }
    KVPoint getSize() const { return m_bounds.getSize(); }
    int getWidth() const { return m_bounds.right - m_bounds.left; }
    int getHeight() const { return m_bounds.bottom - m_bounds.top; }
    const KVRect& getBounds() const { return m_bounds; }
    // Passes the current top along, so that the box shifts sideways without changing its height on
    // the page.
    void setX(int x) { m_bounds.moveTo(x, m_bounds.top); }
    void setY(int y) { m_bounds.moveTo(m_bounds.left, y); }
    void setPosition(const KVPoint& p) { m_bounds.moveTo(p); }
    void setSize(const KVPoint& s) { m_bounds.setSize(s); }
    void move(const KVPoint& d) { m_bounds.move(d); }
    // The point must be in graph units; a window position has to lose the scroll offset first.
    bool pointInside(const KVPoint& p) const { return KVPointInRect(p, m_bounds) != 0; }
    bool intersect(const KVRect& r) const { return m_bounds.doesIntersect(r) != 0; }
    bool inRect(const KVRect& r) const;

    _KVNode* getRelatedNode() const { return m_host; }
    // Compares pointers, so a null argument matches a node that has no host.
    bool isRelatedNode(const _KVNode* h) const { return m_host == h; }
    uint32_t getFlag(uint32_t mask) const;
    void setFlag(uint32_t bits);
    void clFlag(uint32_t bits);
    // The literal masks here and below have to agree with KVNodeFlags: 0x2 label, 0x80 background,
    // 0x100 text colour, 0x40 collapsed, 0x1 selected.
    bool hasLabel() const { return getFlag(0x2) != 0; }
    bool hasBkgColor() const { return getFlag(0x80) != 0; }
    bool hasTextColor() const { return getFlag(0x100) != 0; }
    bool isCollapsed() const { return getFlag(0x40) != 0; }
    // Changes the flag and nothing else. The grapher's chain and layout still describe the old
    // state until it rebuilds them, as KVTreeGrapher::fold does.
    void hideChildren() { setFlag(0x40); }
    void showChildren() { clFlag(0x40); }
    bool isHilited() const { return getFlag(0x1) != 0; }
    uint32_t getBkgColor() const;
    uint32_t getTextColor() const;
    const KVFontStyle* getLocalFont() const { return nullptr; }
    void unhilite(KVGrDevice* dev, int redraw) { hilite(dev, 0, redraw); }

    bool isAncestorOf(const KVNode* n) const;
    bool isDescendantOf(const KVNode* n) const;
    bool isSpecial() const { return isEndLevelNode() || isGraphBox() || isDummy(); }
    void collapseDraw(KVGrDevice* dev, const KVRect& r);

    const char* getLabel() const { return m_label; }
    int getLabelLength() const { return m_labelLength; }
    const char* getTableStart() const { return m_tableStart; }
    int getTableOffset() const { return m_tableOffset; }
    int getTextWidth() const { return m_textWidth; }
    int getColumnCount() const { return m_columnCount; }
    const int* getColumnPositions() const { return m_columns; }

    // The host's destructor calls this: every drawn node still showing it forgets it.
    static void hostDestroyed(_KVNode* host);

protected:
    void simpleCalcSize(KVGrDevice* dev);
    void simpleDraw(KVGrDevice* dev);
    void simplePrint(KVGrDevice* dev);
    KVBarChart* barChart() const;

    // Right minus left is the width: a box from 10 to 34 is 24 wide.
    KVRect m_bounds;

private:
    void readHost(void* userLabelData);
    void freeLabel();
    void drawLabel(KVGrDevice* dev, int x, int y, int clipBottom);
    void drawSelection(KVGrDevice* dev, int l, int t, int w, int h);
    void drawShadow(KVGrDevice* dev, int l, int t, int r, int b);
    int fillBackground(KVGrDevice* dev, int l, int t, int w, int h, uint32_t colour, bool printing);

    char* m_label = nullptr;
    bool m_ownsLabel = false;
    const char* m_tableStart = nullptr;
    int m_tableOffset = -1;
    int m_textWidth = 0;
    // Room for three positions; a reader of getColumnPositions must stop at getColumnCount.
    int m_columns[3] = {0, 0, 0};
    int m_columnCount = 0;
    _KVNode* m_host = nullptr;
    int m_labelLength = 0;
    // Drawn nodes of the same host (several graphers may show one tree), most recent first;
    // the host's back pointer is the head.
    KVNode* m_prevSameHost = nullptr;
    // Links run both ways so that a node can leave the list without a walk. When the head leaves,
    // the host's back pointer has to pass to this neighbour.
    KVNode* m_nextSameHost = nullptr;
};
