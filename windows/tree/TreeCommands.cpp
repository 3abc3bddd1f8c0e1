/*
 * Holds the rules of the tree window's commands apart from any widget: which commands exist, when
 * each can be chosen, and the calculations behind copying, splitting and printing. The command
 * table is the base, since an id without a row is never enabled. Copying a node's records first
 * gathers columns, header and record list into one read-only structure, which several threads then
 * turn into blocks of tab-separated text while the calling thread waits for them in order. The
 * remaining functions work only on their arguments: one picks the next usable object to split
 * with, the other divides a drawing into printed pages.
 */
#include "windows/tree/TreeCommands.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "attributes/_KVIndAttributeData.h"
#include "attributes/_KVIndAttributeNode.h"
#include "data/KVDataBase.h"
#include "engine/KVIndExampleSet.h"
#include "engine/KVIndNode.h"
#include "platform/CommandIds.h"
#include "util/cstr.h"

namespace TreeCmd {

namespace {
// These go into the last field of the rows that show a work or progress dialog; every other row
// has 0 there.
constexpr unsigned kExpanding = 501;
constexpr unsigned kCollapsing = 509;
constexpr unsigned kCopying = 512;
// Records per block of Copy Records' text: a block is made by one thread at a time.
constexpr int32_t kRecordsPerBlock = 16384;
} // namespace

const std::vector<Command>& Table() {
    using A = Acts;
    using P = Progress;
    using R = Redraw;
    // Built at the first call and constant from then on, so the pointers that Find hands out into
    // it stay valid until the program ends.
    static const std::vector<Command> table = {
        {Cmd::Fold, A::FirstSelected, "KVTreeGrapher::collapse", P::WaitCursor, R::InPlace, 0},
        {Cmd::Unfold, A::FirstSelected, "KVTreeGrapher::expand", P::WaitCursor, R::InPlace, 0},
        {Cmd::Group, A::AllSelected, "KVIndNode::regroupTests", P::None, R::RebuiltOnSuccess, 0},
        {Cmd::CollapseSelection, A::One, "KVIndNode::cut", P::WaitCursor, R::NodeReselected, 0},
        {Cmd::ExpandSelection, A::AllSelected, "KVIndMotor::develop", P::WorkDialog, R::Rebuilt,
         kExpanding},
        {Cmd::ExpandSelectionOneLevel, A::AllSelected, "KVIndMotor::developOneLevel", P::WorkDialog,
         R::RebuiltWhenAllSucceed, kExpanding},
        {Cmd::Ungroup, A::One, "KVIndNode::ungroupTests", P::WaitCursor, R::RebuiltOnSuccess, 0},
        {Cmd::TreeBrowser, A::Tree, "browser window", P::None, R::None, 0},
        {Cmd::Segment, A::One, "Segment dialog", P::None, R::None, 0},
        {Cmd::Visualize, A::One, "chart wizard", P::None, R::None, 0},
        {Cmd::ModifyDisplayOptions, A::Tree, "display options", P::None, R::None, 0},
        {Cmd::ExpandSelectionWith, A::One, "KVIndMotor::developWith", P::WaitCursor,
         R::RebuiltOnSuccess, 0},
        {Cmd::CopyRecords, A::One, "clipboard", P::ProgressDialog, R::None, kCopying},
        {Cmd::RenameNode, A::One, "KVIndNode::SetName", P::None, R::None, 0},
        {Cmd::CopyTreePicture, A::Nothing, "", P::None, R::None, 0},
        {Cmd::TreeCaption, A::Tree, "caption window", P::None, R::None, 0},
        {Cmd::ExpandTreeOneLevel, A::Tree, "KVIndMotor::developLeavesOneLevel", P::WorkDialog,
         R::Rebuilt, kExpanding},
        {Cmd::CollapseTreeOneLevel, A::Tree, "KVIndMotor::cutOneLevel", P::WorkDialog, R::Rebuilt,
         kCollapsing},
        {Cmd::ExpandSelectionWithNext, A::One, "KVIndMotor::developOneLevel", P::WaitCursor,
         R::NodeReselected, 0},
        {Cmd::RenameTree, A::Tree, "tree-name dialog", P::None, R::Titles, 0},
        {Cmd::WhatIf, A::Tree, "What-if? dialog", P::None, R::None, 0},
        {Cmd::DiscoverRules, A::Tree, "Discover Rules dialog", P::None, R::None, 0},
    };
    return table;
}

// Searches the rows in order and answers null for an id without a row, which Enabled turns into a
// disabled command.
const Command* Find(int id) {
    for (const Command& c : Table())
        if (c.id == id) return &c;
    return nullptr;
}

bool NeedsDialog(int id) {
    switch (id) {
    case Cmd::TreeBrowser:
    case Cmd::TreeCaption:
    case Cmd::Segment:
    case Cmd::Visualize:
    case Cmd::ModifyDisplayOptions:
    case Cmd::ExpandSelectionWith:
    case Cmd::RenameNode:
    case Cmd::RenameTree:
    case Cmd::WhatIf:
    case Cmd::DiscoverRules:
        return true;
    default:
        return false;
    }
}

// The tests run from general to particular: an id without a row, then a missing dialog, then the
// selection. A command in NeedsDialog therefore stays disabled without its dialog whatever is
// selected.
bool Enabled(int id, const Selection& s, bool dialogAvailable, Asker asker) {
    if (!Find(id)) return false;
    if (NeedsDialog(id) && !dialogAvailable) return false;
    const bool one = s.count == 1;
    switch (id) {
    case Cmd::Fold:
        // Fold and Unfold exclude each other through firstFolded, so at most one of them is
        // enabled for a node.
        return one && s.firstHasChildren && !s.firstFolded;
    case Cmd::Unfold:
        return one && s.firstFolded;
    case Cmd::Group:
        return s.count > 1;
    case Cmd::CollapseSelection:
    case Cmd::ExpandSelectionWithNext:
        return one && s.firstHasChildren;
    case Cmd::ExpandSelection:
    case Cmd::ExpandSelectionOneLevel:
        // A single selected node that already has children disables both commands for the whole
        // selection.
        return s.count >= 1 && !s.anyHasChildren;
    case Cmd::Ungroup:
        return one && !s.firstIsRoot && s.firstSymbolicTest;
    case Cmd::Segment:
        return one && !s.firstIsRoot;
    case Cmd::Visualize:
    case Cmd::ExpandSelectionWith:
    case Cmd::CopyRecords:
    case Cmd::RenameNode:
        return one;
    case Cmd::CopyTreePicture:
        return false;
    case Cmd::CollapseTreeOneLevel:
        return s.rootHasChildren;
    default:
        // No rule: always available (the context menu leaves them as they are).
        (void)asker;
        return true;
    }
}

namespace {

// A name inside the table: a tab or a line end would break its columns or its lines.
void appendCell(std::string& out, const char* text) {
    // Null text gives an empty cell. Each breaking character becomes one space, so a carriage
    // return and line feed pair leaves two.
    for (const char* p = text ? text : ""; *p; ++p)
        out.push_back(*p == '\t' || *p == '\n' || *p == '\r' ? ' ' : *p);
}

struct Column {
    int32_t object;
    const _KVIndAttributeData* data;
    bool symbolic;
    std::vector<std::string> names; // symbolic: codes 0 to the domain size
};

// Columns come out in object order, and both the header and the record lines walk this same list,
// which keeps every cell under its heading. Symbolic value names are fetched once here, so writing
// a record only needs an index.
std::vector<Column> columnsOf(const KVIndNode* node, KVDataBase* base) {
    std::vector<Column> columns;
    for (int32_t a = 0; a < base->getAttCount(); ++a) {
        const _KVIndAttributeNode* stats = node->getAttributeNode(a);
        // An object without statistics at the node has no column.
        if (!stats || !stats->getColumn()) continue;
        Column c{a, stats->getColumn(), false, {}};
        const int32_t type = base->attributeType(a);
        if (type == 0 || type == 1) {
            c.symbolic = true;
            const int32_t size = base->domainSize(a);
            // The loop runs one past the last code to add the name for an unknown value: a domain
            // of 3 gives names at 0, 1 and 2 and "?" at 3.
            for (int32_t v = 0; v <= size; ++v) {
                std::string name;
                if (v == size) {
                    name = "?";
                } else {
                    cstr text;
                    base->valueName(a, v, text, 1);
                    appendCell(name, text.c());
                }
                c.names.push_back(std::move(name));
            }
        }
        columns.push_back(std::move(c));
    }
    return columns;
}

// The table's header, its columns, and how a record's number is found.
struct RecordsTable {
    KVDataBase* base = nullptr;
    std::vector<Column> columns;
    std::string header;
    const T_KVList<int32_t>* numbers = nullptr; // engine index -> record number
    const T_KVList<int32_t>* records = nullptr; // the node's records, engine indexes
};

// Stops early with what it has: without data, base stays null and there is no header; without an
// example set, the header is complete but records stays null, and the caller then counts no
// records.
RecordsTable tableOf(const KVIndNode* node, const std::string& idHeader) {
    RecordsTable t;
    t.base = node->getData();
    if (!t.base) return t;
    t.columns = columnsOf(node, t.base);
    appendCell(t.header, idHeader.c_str());
    t.header.push_back('\t');
    for (const Column& c : t.columns) {
        cstr name;
        t.base->attributeName(c.object, name, 1);
        appendCell(t.header, name.c());
        t.header.push_back('\t');
    }
    t.header.push_back('\n');
    const KVIndExampleSet* set = node->getExampleSet();
    if (!set) return t;
    const long target = node->getConcept();
    const _KVIndAttributeNode* conceptStats =
        target >= 0 ? node->getAttributeNode(target) : nullptr;
    t.numbers = conceptStats ? conceptStats->getRecordNumbers() : nullptr;
    // Only the address is kept, not a copy, so the node's record list must not change until the
    // threads have finished.
    t.records = &set->getRecords();
    return t;
}

// The lines of the records from first up to end, appended to out; reads only, so blocks can be
// made on several threads at once.
void appendLines(const RecordsTable& t, int32_t first, int32_t end, std::string& out) {
    const T_KVList<int32_t>& records = *t.records;
    const T_KVList<int32_t>* numbers = t.numbers;
    char buf[320];
    for (int32_t i = first; i < end; ++i) {
        const int32_t r = records[i];
        // An index outside the number list, or a missing list, falls back to the engine index
        // itself.
        const int32_t number = numbers && r >= 0 && r < numbers->getCount() ? (*numbers)[r] : r;
        const auto n = std::to_chars(buf, buf + sizeof buf, number);
        out.append(buf, n.ptr);
        out.push_back('\t');
        for (const Column& c : t.columns) {
            double value = 0;
            const int known = c.data->getColumnValue(r, c.symbolic ? 1 : 0, &value);
            if (c.symbolic) {
                // An unknown value takes the last name, the "?" added by columnsOf. The clamp on
                // the next line keeps a code outside the domain from indexing past the names.
                const long code = known ? long(value) : long(c.names.size()) - 1;
                out += c.names[size_t(std::clamp(code, 0L, long(c.names.size()) - 1))];
            } else if (!known) {
                out.push_back('?');
            } else {
                // The buffer still holds the record number or an earlier value, so it is emptied
                // in case valueName writes nothing.
                buf[0] = 0;
                t.base->valueName(c.object, value, buf, 0);
                out += buf;
            }
            out.push_back('\t');
        }
        out.push_back('\n');
    }
}

} // namespace

// Answers false only when progress asks to stop, and blocks is then left empty. A null node or one
// without data is a success with no blocks. Otherwise the first block is the header and the
// records follow in order; progress is called on the caller's thread.
bool CopyRecordsBlocks(const KVIndNode* node, std::vector<std::string>& blocks,
                       const std::function<bool(int)>& progress) {
    blocks.clear();
    if (!node) return true;
    const RecordsTable t = tableOf(node, "RECORD_ID");
    if (!t.base) return true;
    const int32_t count = t.records ? t.records->getCount() : 0;
    // Rounds up: 16384 records make one block, 16385 make two, and none make zero, leaving just
    // the header.
    const int32_t blockCount = (count + kRecordsPerBlock - 1) / kRecordsPerBlock;
    // Sized in full before any thread starts, so the strings never move while threads write to
    // them. Block b goes to position b + 1, behind the header.
    std::vector<std::string> made(size_t(blockCount) + 1);
    made[0] = t.header;
    // Blocks are taken in order by the threads and handed back in order; a stop is seen
    // before each block, and whatever was made is dropped.
    std::atomic<int32_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable ready;
    std::vector<char> done(size_t(blockCount), 0);
    auto work = [&] {
        // The atomic increment gives each block number to one thread only; a thread that draws a
        // number past the end leaves the loop.
        for (int32_t b; !stop.load(std::memory_order_relaxed) && (b = next++) < blockCount;) {
            std::string& text = made[size_t(b) + 1];
            const int32_t first = b * kRecordsPerBlock;
            // The last block may be short: with 20000 records, block 1 covers 16384 up to 20000.
            appendLines(t, first, std::min(count, first + kRecordsPerBlock), text);
            {
                // Setting the flag under the lock keeps the waiting thread from missing the
                // wake-up between its test and its sleep, and makes the finished text visible to
                // it.
                std::lock_guard<std::mutex> hold(lock);
                done[size_t(b)] = 1;
            }
            ready.notify_all();
        }
    };
    // At most 16 threads and never more than there are blocks. The inner maximum covers
    // hardware_concurrency answering 0 when the count is unknown.
    const int32_t threads = std::min<int32_t>(
        blockCount, int32_t(std::min(16u, std::max(1u, std::thread::hardware_concurrency()))));
    std::vector<std::thread> workers;
    for (int32_t k = 0; k < threads; ++k)
        workers.emplace_back(work);
    bool stopped = false;
    for (int32_t b = 0; b < blockCount && !stopped; ++b) {
        {
            std::unique_lock<std::mutex> hold(lock);
            ready.wait(hold, [&] { return done[size_t(b)] != 0; });
        }
        // Three blocks report 33, 66 and 100. The 64-bit product keeps the multiplication from
        // overflowing.
        if (progress && !progress(int(int64_t(b + 1) * 100 / blockCount))) stopped = true;
    }
    // The threads use this function's local variables, so all must be joined before it returns, on
    // a stop as well. After a normal end the flag changes nothing, as every block is already made.
    stop = true;
    for (std::thread& w : workers)
        w.join();
    if (stopped) return false;
    // No line feed after the last line.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (!it->empty()) {
            // With no records the last filled block is the header, which then loses its line feed.
            if (it->back() == '\n') it->pop_back();
            break;
        }
    blocks = std::move(made);
    return true;
}

// Makes the whole text to measure it, so it costs as much as a copy. The result is in bytes,
// without a terminator.
size_t CopyRecordsLength(const KVIndNode* node) {
    std::vector<std::string> blocks;
    CopyRecordsBlocks(node, blocks);
    size_t length = 0;
    for (const std::string& b : blocks)
        length += b.size();
    return length;
}

std::string CopyRecordsText(const KVIndNode* node) {
    std::vector<std::string> blocks;
    CopyRecordsBlocks(node, blocks);
    std::string text;
    size_t length = 0;
    for (const std::string& b : blocks)
        length += b.size();
    text.reserve(length);
    for (const std::string& b : blocks)
        text += b;
    return text;
}

// Finds the position after current, wrapping at the end, that can be used for a split. With
// objects 4, 7, 9, powers 0.5, -2.0, 0.3, current 4 and a target not in the list, it passes 7,
// adds it to skipped and answers 2.
int NextSplittingIndex(const std::vector<int32_t>& objects, const std::vector<double>& powers,
                       int32_t current, int32_t target, std::vector<int32_t>* skipped) {
    const int n = int(std::min(objects.size(), powers.size()));
    if (n == 0) return -1;
    int i = -1;
    // When current is not in the list, i stays -1 and the first step lands on position 0.
    for (int k = 0; k < n; ++k)
        if (objects[size_t(k)] == current) i = k;
    // Passes over the target once only, so it can still land on it when the list holds nothing
    // else or has it twice in a row; the loop below tests for the target again.
    auto step = [&] {
        i = i + 1 >= n ? 0 : i + 1;
        if (objects[size_t(i)] == target) i = i + 1 >= n ? 0 : i + 1;
    };
    step();
    // Each position is tried once: a list with nothing usable ends instead of looping.
    for (int tries = 0; tries <= n; ++tries) {
        const int32_t object = objects[size_t(i)];
        // A power of -2.0 rules an object out, except current itself, so a walk that finds nothing
        // else comes back round to current.
        if (object != target && (powers[size_t(i)] != -2.0 || object == current)) return i;
        if (object != target && skipped &&
            std::find(skipped->begin(), skipped->end(), object) == skipped->end())
            skipped->push_back(object);
        step();
    }
    return -1;
}

// Works in points, 72 to the inch, with one graph unit to a point. A printer of 2550 by 3300 dots
// at 300 dpi gives a page of 612 by 770 points once 22 are kept for the foot, and a viewport of
// 2550 by 3208 dots.
PageLayout LayoutPages(int printerWidth, int printerHeight, int dpiX, int dpiY, int graphWidth,
                       int graphHeight) {
    PageLayout p;
    p.pageWidth = dpiX > 0 ? int(double(printerWidth) / dpiX * 72.0) : 0;
    p.pageHeight = dpiY > 0 ? int(double(printerHeight) / dpiY * 72.0) - 22 : 0;
    // A page too small to hold anything still prints one point at a time, never divides by 0.
    p.pageWidth = std::max(p.pageWidth, 1);
    p.pageHeight = std::max(p.pageHeight, 1);
    // The foot is taken off the paper too, or the drawing would be stretched to fill it.
    p.viewportWidth = dpiX > 0 ? int(std::lround(p.pageWidth * dpiX / 72.0)) : printerWidth;
    p.viewportHeight = dpiY > 0 ? int(std::lround(p.pageHeight * dpiY / 72.0)) : printerHeight;
    // A graph that fits exactly takes one page, not a blank one after it.
    p.across = std::max(1, (std::max(graphWidth, 0) + p.pageWidth - 1) / p.pageWidth);
    // Rounds up like the width: on a page 770 points high, a graph of 770 takes one page and one
    // of 771 takes two. An empty graph still gets one page.
    p.down = std::max(1, (std::max(graphHeight, 0) + p.pageHeight - 1) / p.pageHeight);
    return p;
}

} // namespace TreeCmd
