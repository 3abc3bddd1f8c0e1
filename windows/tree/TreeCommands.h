#pragma once
// The tree window's commands as plain code: what each acts on, what it calls, what it shows
// while it runs and what becomes of the drawing; when each is enabled; and the texts and page
// counts the commands make. The view dispatches to it; nothing here needs a widget.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class KVIndNode;

namespace TreeCmd {

enum class Acts { FirstSelected, AllSelected, One, Tree, Nothing };
enum class Progress { None, WaitCursor, WorkDialog, ProgressDialog };
enum class Redraw {
    InPlace,
    RebuiltOnSuccess,
    Rebuilt,
    RebuiltWhenAllSucceed,
    NodeReselected,
    Titles,
    None
};

struct Command {
    int id;
    Acts acts;
    const char* operation;
    Progress progress;
    Redraw redraw;
    // The work or progress dialog's text (string id), 0 for none.
    unsigned workText;
};

// Every tree command in the order of the tree menu.
const std::vector<Command>& Table();
const Command* Find(int id);

// What the enable rules read of the selection.
struct Selection {
    int count = 0;                 // selected drawn nodes
    bool firstHasChildren = false; // drawn children, folded or not
    bool firstFolded = false;
    bool firstIsRoot = false;
    bool firstSymbolicTest = false; // reached by a test on a symbolic object
    bool anyHasChildren = false;
    bool rootHasChildren = false;
};

// Where the question comes from: the tree window's frame (for both panes) or the context menu.
enum class Asker { Frame, ContextMenu };

// Whether the command may run now. Commands whose dialogs are not available stay disabled.
// Answers false for an id that is not a tree command.
bool Enabled(int id, const Selection& selection, bool dialogAvailable = true,
             Asker asker = Asker::Frame);
// True for the commands that need a dialog of their own (or another window family).
bool NeedsDialog(int id);

// The clipboard text of Copy Records for the node: a tab-separated table of its records.
std::string CopyRecordsText(const KVIndNode* node);
// Its exact length.
size_t CopyRecordsLength(const KVIndNode* node);
// The same text in pieces (the header, then blocks of records) made on threads. progress is
// told the share made (0-100) after each block, on the calling thread; when it answers false
// the threads stop, blocks is left empty and the answer is false.
bool CopyRecordsBlocks(const KVIndNode* node, std::vector<std::string>& blocks,
                       const std::function<bool(int)>& progress = {});

// Expand Selection With Next: the position of the object to try in the ordered list, skipping
// the object to analyze and the objects that cannot split the node (each named in skipped).
// -1 when the list holds nothing usable.
int NextSplittingIndex(const std::vector<int32_t>& objects, const std::vector<double>& powers,
                       int32_t current, int32_t target, std::vector<int32_t>* skipped);

// How a graph of the given size is cut into printed pages of the given size (points).
struct PageLayout {
    int pageWidth = 0;
    int pageHeight = 0;
    // The printer pixels a page's points cover: the same scale on both axes.
    int viewportWidth = 0;
    int viewportHeight = 0;
    int across = 1;
    int down = 1;
    int count() const { return across * down; }
};
// printerWidth/Height in pixels, dpiX/dpiY pixels per inch; a page keeps 22 pt for its foot.
// A graph of size 0 gives the page alone.
PageLayout LayoutPages(int printerWidth, int printerHeight, int dpiX, int dpiY, int graphWidth,
                       int graphHeight);

} // namespace TreeCmd
