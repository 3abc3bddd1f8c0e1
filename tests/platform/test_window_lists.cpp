/*
 * Checks how CWindowLists remembers window placements by kind and name. Attaching a window finds
 * or makes its record, closing it writes the placement back, and a later window of the same kind
 * and name gets the stored values. FakeWindow stands in for a real window, so a test sets the
 * placement it reports and reads what it was told to take. Further tests cover fitting stored
 * rectangles to the screen, marking records closed, renaming or deleting them, and a save while
 * windows are open.
 */
#include <gtest/gtest.h>

#include "platform/CWindowLists.h"

namespace {
// Fills in the size and show fields equally for all, so two results differ only in their
// rectangles when compared.
KVWindowPlacement rect(int left, int top, int right, int bottom) {
    KVWindowPlacement p;
    p.length = KVWindowPlacement::kSize;
    p.showCmd = 1;
    p.left = left;
    p.top = top;
    p.right = right;
    p.bottom = bottom;
    return p;
}

// A window that is only its placement.
struct FakeWindow : CProjectWindow {
    // Every fake window starts here, so any other rectangle later was set by the test or by the
    // lists.
    KVWindowPlacement placement = rect(10, 10, 210, 160);
    bool hasFrame = true;
    int32_t pane = 0;
    // Kept apart from pane, so a height asked for by the lists is not mixed up with the one the
    // window reports. -1 means that none was asked for.
    int32_t wantedPane = -1;
    int activated = 0;
    // Without a frame the caller's placement is left untouched, and only the return value tells.
    bool GetPlacement(KVWindowPlacement* p) const override {
        if (hasFrame) *p = placement;
        return hasFrame;
    }
    void SetPlacement(const KVWindowPlacement& p) override { placement = p; }
    int32_t TextPaneHeight() const override { return pane; }
    void SetTextPaneHeight(int32_t h) override { wantedPane = h; }
    void Activate() override { ++activated; }
    void DestroyFrame() override {}
};

constexpr int kW = 1000, kH = 700;
} // namespace

TEST(WindowLists, ARecordIsMadeOnceAndGivenBackWhenValid) {
    CWindowLists lists;
    FakeWindow first;
    // 1 means a new record was made, 0 that one of this kind and name was already there.
    EXPECT_EQ(lists.AttachWindowLayout(WindowKind::Picture, &first, "Chart 1", kW, kH), 1);
    first.placement = rect(50, 60, 450, 360);
    // The placement is read from the window during this call, so the window must still be alive.
    lists.WindowClosed(&first, nullptr, 0);
    CWindowLayout* layout = lists.FindLayout(WindowKind::Picture, "Chart 1");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->valid, 1);
    // The flag stays 1 after the close. Whether a window is attached now is answered by
    // FindWindow, which finds none below.
    EXPECT_EQ(layout->open, 1);
    EXPECT_EQ(lists.FindWindow(WindowKind::Picture, "Chart 1"), nullptr);

    FakeWindow again;
    EXPECT_EQ(lists.AttachWindowLayout(WindowKind::Picture, &again, "Chart 1", kW, kH), 0);
    EXPECT_EQ(again.placement, rect(50, 60, 450, 360));
    // Index 3 is the picture kind. Attaching again used the old record and added no second one.
    EXPECT_EQ(lists.Layouts().Layouts(3).size(), 1u);
    // Names count exactly, letter case too.
    FakeWindow other;
    EXPECT_EQ(lists.AttachWindowLayout(WindowKind::Picture, &other, "chart 1", kW, kH), 1);
    EXPECT_EQ(lists.FindWindow(WindowKind::Picture, "Chart 1"), &again);
}

TEST(WindowLists, AClosingWindowWithoutFrameIsRecordedInvalidAndClosed) {
    CWindowLists lists;
    FakeWindow w;
    lists.AttachWindowLayout(WindowKind::Result, &w, "Rules 1", kW, kH);
    // With no placement to read, valid and open both become 0, but the extra value is still stored
    // and the link to the window is cut.
    w.hasFrame = false;
    lists.WindowClosed(&w, nullptr, 7);
    const CWindowLayout* layout = lists.FindLayout(WindowKind::Result, "Rules 1");
    EXPECT_EQ(layout->valid, 0);
    EXPECT_EQ(layout->open, 0);
    EXPECT_EQ(layout->extra, 7);
    EXPECT_EQ(layout->view, nullptr);
}

TEST(WindowLists, ATreeWindowTakesItsTextPaneWithoutBeingMoved) {
    CWindowLists lists;
    CWindowLayout* stored = nullptr;
    {
        // The window lives only in this block and is closed before it ends, so the record keeps no
        // pointer to it. The record itself belongs to the lists, and stored stays usable
        // afterwards.
        FakeWindow w;
        lists.AttachWindowLayout(WindowKind::Tree, &w, "Tree 1", kW, kH);
        w.placement = rect(0, 0, 600, 500);
        lists.WindowClosed(&w, nullptr, 120);
        stored = lists.FindLayout(WindowKind::Tree, "Tree 1");
    }
    FakeWindow w;
    lists.AttachWindowLayout(WindowKind::Tree, &w, "Tree 1", kW, kH);
    EXPECT_EQ(w.wantedPane, 120);
    // The new window began at 10, 10, 210, 160, so this rectangle came from the record, together
    // with the text pane.
    EXPECT_EQ(w.placement, rect(0, 0, 600, 500));
    EXPECT_EQ(stored->extra, 120);
}

TEST(WindowLists, StoredRectanglesAreKeptOnTheScreen) {
    struct Case {
        WindowKind kind;
        KVWindowPlacement stored;
        int32_t extra;
        KVWindowPlacement fitted;
        int32_t fittedExtra;
    };
    // Moves keep the size: left 1500 becomes 20 and right 1800 becomes 320, still 300 wide. The
    // reversed rectangle keeps its corner at 100, 100 and becomes 240 by 160. A pane is held
    // between 0 and the window's height, so 5000 in a window 300 high gives 300.
    const Case cases[] = {
        // A picture below the screen moves to 100 as ever, keeping its height.
        {WindowKind::Picture, rect(30, 900, 330, 1100), 0, rect(30, 100, 330, 300), 0},
        // Right of the screen: left becomes 20.
        {WindowKind::Result, rect(1500, 10, 1800, 210), 0, rect(20, 10, 320, 210), 0},
        // A reversed rectangle gets a small size of its own.
        {WindowKind::Tree, rect(100, 100, 50, 40), 0, rect(100, 100, 340, 260), 0},
        // Huge: cut to the screen.
        {WindowKind::Objects, rect(-5000, -5000, 90000, 90000), 0, rect(0, 0, kW, kH), 0},
        // A text pane taller than its window.
        {WindowKind::Tree, rect(0, 0, 400, 300), 5000, rect(0, 0, 400, 300), 300},
        {WindowKind::Tree, rect(0, 0, 400, 300), -8, rect(0, 0, 400, 300), 0},
        // A good record stays as it is.
        {WindowKind::Caption, rect(40, 50, 240, 150), 0, rect(40, 50, 240, 150), 0},
    };
    for (const Case& c : cases) {
        CWindowLayout layout;
        layout.valid = 1;
        layout.placement = c.stored;
        layout.extra = c.extra;
        // The record is changed in place, and no lists object is needed for it.
        CWindowLists::FitLayout(layout, c.kind, kW, kH);
        EXPECT_EQ(layout.placement, c.fitted) << int(c.kind) << " " << c.stored.left;
        EXPECT_EQ(layout.extra, c.fittedExtra);
    }
}

TEST(WindowLists, MarkingClosedSparesCaptionsBrowsersAndTheProjectWindowUnlessNamed) {
    CWindowLists lists;
    auto& l = lists.Layouts();
    // The numbers 0 to 4 are the window kinds as integers, so records put in by index are found
    // again by kind.
    for (int kind = 0; kind < 5; ++kind) {
        for (const char* name : {"A", "B"}) {
            auto r = std::make_unique<CWindowLayout>();
            r->name = name;
            r->open = r->valid = 1;
            l.Layouts(kind).push_back(std::move(r));
        }
    }
    l.projectWindow.open = l.objectsWindow.open = l.recordsWindow.open = 1;
    // With a name, the caption and browser records of that name are closed, while those of "B" and
    // the tree "A" stay open.
    lists.MarkWindowsClosed("A");
    EXPECT_EQ(lists.FindLayout(WindowKind::Caption, "A")->open, 0);
    EXPECT_EQ(lists.FindLayout(WindowKind::Browser, "A")->open, 0);
    EXPECT_EQ(lists.FindLayout(WindowKind::Caption, "B")->open, 1);
    EXPECT_EQ(lists.FindLayout(WindowKind::Tree, "A")->open, 1);
    // Without a name it is the other way round: trees, pictures, results and the objects and
    // records windows are closed, and captions, browsers and the project window keep their flag.
    lists.MarkWindowsClosed(nullptr);
    for (WindowKind k : {WindowKind::Tree, WindowKind::Picture, WindowKind::Result})
        EXPECT_EQ(lists.FindLayout(k, "B")->open, 0);
    EXPECT_EQ(lists.FindLayout(WindowKind::Caption, "B")->open, 1);
    EXPECT_EQ(lists.FindLayout(WindowKind::Browser, "B")->open, 1);
    EXPECT_EQ(l.projectWindow.open, 1);
    EXPECT_EQ(l.objectsWindow.open, 0);
    EXPECT_EQ(l.recordsWindow.open, 0);
}

TEST(WindowLists, RenamingATreeRenamesItsCompanionsAndDeletingRemovesThem) {
    CWindowLists lists;
    FakeWindow tree, caption, browser, chart;
    lists.AttachWindowLayout(WindowKind::Tree, &tree, "Tree 1", kW, kH);
    lists.AttachWindowLayout(WindowKind::Caption, &caption, "Tree 1", kW, kH);
    lists.AttachWindowLayout(WindowKind::Browser, &browser, "Tree 1", kW, kH);
    // A picture that shares the tree's name, to show that the companions are chosen by kind and
    // not by name alone.
    lists.AttachWindowLayout(WindowKind::Picture, &chart, "Tree 1", kW, kH);
    lists.RenameWindowLayout(WindowKind::Tree, "Tree 1", "Sales");
    for (WindowKind k : {WindowKind::Tree, WindowKind::Caption, WindowKind::Browser}) {
        EXPECT_NE(lists.FindLayout(k, "Sales"), nullptr);
        EXPECT_EQ(lists.FindLayout(k, "Tree 1"), nullptr);
    }
    EXPECT_NE(lists.FindLayout(WindowKind::Picture, "Tree 1"), nullptr);
    // The record keeps its link to the open window through the rename.
    EXPECT_EQ(lists.FindWindow(WindowKind::Tree, "Sales"), &tree);
    // Other kinds than trees, pictures and results are left alone.
    lists.RenameWindowLayout(WindowKind::Caption, "Sales", "X");
    EXPECT_NE(lists.FindLayout(WindowKind::Caption, "Sales"), nullptr);

    // A null new name deletes the record, and for a tree its caption and browser records too.
    lists.RenameWindowLayout(WindowKind::Tree, "Sales", nullptr);
    for (WindowKind k : {WindowKind::Tree, WindowKind::Caption, WindowKind::Browser})
        EXPECT_TRUE(lists.Layouts().Layouts(int(k)).empty());
    // The open window lost its record: its close stores nothing, and a later tree of the name
    // starts without a placement.
    lists.WindowClosed(&tree, nullptr, 0);
    FakeWindow later;
    // An odd rectangle that no record holds, so any placement given to the window would show.
    later.placement = rect(1, 2, 3, 4);
    EXPECT_EQ(lists.AttachWindowLayout(WindowKind::Tree, &later, "Sales", kW, kH), 1);
    EXPECT_EQ(later.placement, rect(1, 2, 3, 4));
}

TEST(WindowLists, RenamingOntoAnOldRecordKeepsNamesUnique) {
    CWindowLists lists;
    FakeWindow a, b;
    lists.AttachWindowLayout(WindowKind::Result, &a, "Rules 1", kW, kH);
    lists.AttachWindowLayout(WindowKind::Result, &b, "Rules 2", kW, kH);
    // The target name is taken by b's record. That one goes and a's record gets the name, leaving
    // a single record, so b is open without one.
    lists.RenameWindowLayout(WindowKind::Result, "Rules 1", "Rules 2");
    ASSERT_EQ(lists.Layouts().Layouts(4).size(), 1u);
    EXPECT_EQ(lists.FindWindow(WindowKind::Result, "Rules 2"), &a);
}

TEST(WindowLists, ASaveTakesThePlacementOfOpenWindowsAndKeepsTheirFlags) {
    CWindowLists lists;
    FakeWindow w;
    lists.AttachWindowLayout(WindowKind::Tree, &w, "T", kW, kH);
    w.placement = rect(5, 6, 305, 206);
    w.pane = 44;
    // Reads each attached window without closing it. The extra value comes from the window's own
    // pane height here, while a close takes it from its argument.
    lists.TakeOpenPlacements();
    const CWindowLayout* layout = lists.FindLayout(WindowKind::Tree, "T");
    EXPECT_EQ(layout->placement, w.placement);
    EXPECT_EQ(layout->valid, 1);
    // The record was made with open at 0, and taking the placement sets valid but leaves this flag
    // alone, although the window is attached.
    EXPECT_EQ(layout->open, 0);
    EXPECT_EQ(layout->extra, 44);
}
