// Tree records: round trips, damaged records and deep trees.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "attributes/T_KVIndOrderedAttributeNode.h"
#include "attributes/_KVIndAttributeNode.h"
#include "data/KVBinStream.h"
#include "data/KVTreePreferences.h"
#include "engine/KVIndExampleSetByConcept.h"
#include "engine/_KVIndRange.h"
#include "tests/support/EngineProject.h"

using namespace kvtest;

namespace {

// A tree made as the project file makes one before reading, then read from bytes.
struct Loaded {
    std::unique_ptr<KVIndTree> tree;
    int result = -1;
    // The node is initialised before the bytes are read, and examples are inserted only after a
    // read that answered 0. A refused record therefore leaves its code in result and the tree just
    // as read() left it. Passing false for withRecords keeps examples out even after a good read.
    Loaded(Project& p, const std::string& bytes, bool withRecords = true) {
        tree =
            std::make_unique<KVIndTree>(p.base.data.get(), p.motor.get(), &p.base.error, nullptr);
        p.motor->initNode(tree.get(), 1);
        std::istringstream in(bytes, std::ios::binary);
        KVBinStream s(&in);
        tree->setBinStream(&s);
        result = tree->read();
        // The stream is a local of this constructor while the tree lives on in the struct, so the
        // tree must let go of it before the constructor returns.
        tree->setBinStream(nullptr);
        if (result == 0 && withRecords) {
            // The list handed to insertExamples holds what getExamples(0, ...) puts in it, so the
            // saved tests decide again which node gets which record.
            T_KVList<int32_t> all(16, 16);
            p.base.data->getExamples(0, all);
            p.motor->insertExamples(tree.get(), all);
        }
    }
};

// Lists a node before its children, and siblings in order. It keeps its own stack instead of
// recursing, so a long chain of nodes costs heap and not call stack.
std::vector<KVIndNode*> preorder(KVIndNode* root) {
    std::vector<KVIndNode*> out, stack{root};
    while (!stack.empty()) {
        KVIndNode* n = stack.back();
        stack.pop_back();
        out.push_back(n);
        // Children are pushed last to first because the stack gives back the newest: with children
        // A and B, B goes in first and A comes out first.
        for (long i = n->getTrueChildrenCount() - 1; i >= 0; --i)
            stack.push_back(n->getTrueChild(i));
    }
    return out;
}

// A built tree from 400 generated rows with weights, whose first child carries values that a
// careless reader or writer would lose.
struct Grown {
    // Must stay declared before p: members are initialised in declaration order, and p's
    // initialiser passes the address of this vector to generated().
    std::vector<double> weights;
    Project p;
    Grown() : p("record", generated(400, &weights, true), 3, weights) {
        p.build();
        // Names, flags and forced objects travel with the nodes.
        KVIndNode* first = p.tree->getTrueChild(0);
        first->SetName("first");
        // A value other than 0, so flags dropped on the way would not compare equal by chance.
        first->m_flags = 0x41;
        // One negative and one positive entry, so the list in the record has both signs to carry.
        T_KVList<int32_t> forced(16, 16);
        forced.push(-1);
        forced.push(2);
        first->setForcedAttributes(&forced);
        p.tree->setName("Model 1");
    }
};

} // namespace

// Writes a grown tree, reads it back and compares the two node by node, then writes the second
// tree and compares bytes. The byte comparison also covers fields that the node loop does not look
// at.
TEST(TreeRecord, RoundTripGivesTheSameTreeAndTheSameBytes) {
    Grown g;
    Project& p = g.p;
    ASSERT_GT(p.tree->getTrueChildrenCount(), 0);
    const std::string bytes = treeRecord(*p.tree);
    // The tag is ten plain characters with no length before them, so the version starts at byte
    // 10.
    ASSERT_EQ(bytes.substr(0, 10), "Vorel_tree");

    Loaded back(p, bytes);
    ASSERT_EQ(back.result, 0);
    EXPECT_STREQ(back.tree->getName(), "Model 1");
    // Has to stop the test on a mismatch, since the loop below uses the same index in both
    // registries.
    ASSERT_EQ(back.tree->getPrefCount(), p.tree->getPrefCount());
    for (long i = 0; i < p.tree->getPrefCount(); ++i) {
        EXPECT_TRUE(*back.tree->findPref(i) == *p.tree->findPref(i));
        EXPECT_EQ(back.tree->getPrefUseCount(i), p.tree->getPrefUseCount(i));
    }
    EXPECT_TRUE(*back.tree->getTreePreferences() == *p.tree->getTreePreferences());

    std::vector<KVIndNode*> a = preorder(p.tree.get()), b = preorder(back.tree.get());
    // Equal sizes are needed before the walk: position i in one preorder list is matched with
    // position i in the other.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(a[i]->GetName().c(), b[i]->GetName().c());
        EXPECT_EQ(a[i]->m_flags, b[i]->m_flags);
        EXPECT_EQ(a[i]->getLeafReason(), b[i]->getLeafReason());
        EXPECT_EQ(a[i]->getSplittingAttribute(), b[i]->getSplittingAttribute());
        ASSERT_EQ(a[i]->getForcedAttributes().getCount(), b[i]->getForcedAttributes().getCount());
        // Only the presence of a range is compared here; its bounds are covered by the byte
        // comparison further down.
        EXPECT_EQ(a[i]->getRange() == nullptr, b[i]->getRange() == nullptr);
        // The records flow down the saved tests to the same nodes.
        EXPECT_DOUBLE_EQ(a[i]->getNumberOfExamples(1), b[i]->getNumberOfExamples(1));
        for (long j = 0; j < a[i]->getNumberAttributeNode(); ++j) {
            _KVIndAttributeNode* sa = a[i]->getAttributeNode(j);
            _KVIndAttributeNode* sb = b[i]->getAttributeNode(j);
            ASSERT_EQ(sa == nullptr, sb == nullptr);
            // Status and power are compared only where the first tree has computed them and the
            // node is not a leaf; for other slots only presence must agree.
            if (sa && sa->isComputed() && !a[i]->isLeaf()) {
                EXPECT_EQ(sa->getStatus(), sb->getStatus());
                // Exact equality on purpose: the powers must come back without rounding.
                EXPECT_EQ(sa->getRawPower(), sb->getRawPower());
            }
        }
    }
    const std::string again = treeRecord(*back.tree);
    size_t diff = 0;
    // Finds the first differing byte, so a failure names a position instead of printing two binary
    // strings.
    while (diff < again.size() && diff < bytes.size() && again[diff] == bytes[diff])
        ++diff;
    EXPECT_EQ(diff, bytes.size()) << "records differ from byte " << diff;
    // Needed beside the check on diff: a longer second record that begins with the whole first one
    // would also stop at bytes.size().
    EXPECT_EQ(again.size(), bytes.size());
    // A tree read back but given no examples must write the same bytes, so what is saved cannot
    // depend on examples being present.
    Loaded bare(p, bytes, false);
    EXPECT_TRUE(treeRecord(*bare.tree) == bytes);
    // Registry counts hold after the copy of a read tree too.
    std::unique_ptr<KVIndTree> copy(back.tree->copy());
    for (long i = 0; i < back.tree->getPrefCount(); ++i)
        EXPECT_EQ(copy->getPrefUseCount(i), back.tree->getPrefUseCount(i));
}

// The smallest tree: newRoot gets an empty list and no build follows, so the record holds one node
// and an empty registry.
TEST(TreeRecord, TreeOfARootAloneHasNoTestAndNoChildren) {
    Project p("record_root", twoClasses(), 2);
    ASSERT_TRUE(p.motor);
    T_KVList<int32_t> sorted(16, 16);
    p.motor->newRoot(&sorted, p.tree.get());
    const std::string bytes = treeRecord(*p.tree);
    Loaded back(p, bytes);
    ASSERT_EQ(back.result, 0);
    EXPECT_EQ(back.tree->getTrueChildrenCount(), 0);
    EXPECT_EQ(back.tree->getPrefCount(), 0);
    EXPECT_EQ(treeRecord(*back.tree), bytes);
    // The record ends with the root's child count 0.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));
}

// Changes one byte at a time in a good record and expects a separate code and message: 4 for the
// tag, 3 for the version.
TEST(TreeRecord, TagAndVersionAreChecked) {
    Project p("record_tag", twoClasses(), 2);
    ASSERT_TRUE(p.motor);
    p.build();
    std::string bytes = treeRecord(*p.tree);
    std::string badTag = bytes;
    badTag[0] = 'W';
    // Messages pile up in the shared error object, so it is emptied before each read; otherwise
    // messages[0] could belong to an earlier step.
    p.base.error.clear();
    Loaded tag(p, badTag);
    EXPECT_EQ(tag.result, 4);
    ASSERT_GE(p.base.error.getMessages().getCount(), 1);
    EXPECT_STREQ(p.base.error.getMessages()[0],
                 "An error occured while reading a tree from file:\ninvalid file tag.");

    std::string badVersion = bytes;
    // Byte 10 is the lowest byte of the little-endian version that follows the ten-character tag,
    // so this turns version 2 into 3.
    badVersion[10] = 3;
    p.base.error.clear();
    Loaded version(p, badVersion);
    EXPECT_EQ(version.result, 3);
    EXPECT_STREQ(p.base.error.getMessages()[0],
                 "An error occured while reading a tree from file:\ninvalid file version.");
}

// Reads many shortened and altered copies of one record. A read that fails must leave neither
// children nor registry entries, and may report only the messages that belong to its code.
TEST(TreeRecord, DamagedRecordsLeaveNoHalfBuiltTree) {
    Grown g;
    Project& p = g.p;
    const std::string bytes = treeRecord(*p.tree);
    // Only a bad tag or version says so; a short or damaged record answers its code alone
    // (a damaged option record may also leave the nodes without an object to analyze).
    auto checkEmpty = [&](const Loaded& l) {
        // An altered byte can still give a readable record, for instance inside a name, so success
        // is accepted and nothing more is checked.
        if (l.result == 0) return;
        EXPECT_EQ(l.tree->getTrueChildrenCount(), 0);
        EXPECT_EQ(l.tree->getPrefCount(), 0);
        const KVStrList& messages = p.base.error.getMessages();
        // Code 3 has two sources, and the presence of a message tells them apart: with one it is
        // the version, without one it falls through to the last branch, which expects silence.
        if (l.result == 4 || (l.result == 3 && messages.getCount() > 0)) {
            // 3 is also an option record's own code for a string too long, which says nothing.
            ASSERT_EQ(messages.getCount(), 1);
            EXPECT_STREQ(messages[0], l.tree->getErrorMessage(l.result));
        } else if (l.result == 10) {
            ASSERT_GE(messages.getCount(), 1);
            for (int32_t i = 0; i < messages.getCount(); ++i)
                EXPECT_STREQ(messages[i], "Unexpected error: invalid object to analyze.");
        } else {
            // The streamed messages[0] is evaluated only when the check fails, that is when the
            // list has an entry, so an empty list is not indexed.
            EXPECT_EQ(messages.getCount(), 0) << messages[0];
        }
    };
    // Lengths 0, 7, 14 and so on, all shorter than the record, so here a result of 0 is itself a
    // failure.
    for (size_t n = 0; n < bytes.size(); n += 7) {
        SCOPED_TRACE(n);
        p.base.error.clear();
        Loaded l(p, bytes.substr(0, n), false);
        EXPECT_NE(l.result, 0);
        checkEmpty(l);
    }
    for (size_t at = 0; at < bytes.size(); at += 5) {
        SCOPED_TRACE(at);
        std::string flipped = bytes;
        // The exclusive or with 0x5A inverts four bits, so the byte is certain to change whatever
        // it held. At position 10 the version 2 becomes 0x58.
        flipped[at] = char(flipped[at] ^ 0x5A);
        p.base.error.clear();
        Loaded l(p, flipped, false);
        checkEmpty(l);
    }
}

namespace {
// Little-endian record pieces for a hand-made record.
struct Bytes {
    std::string s;
    // The value is made unsigned before shifting so that negative numbers give their two's
    // complement bytes. For example i(666) appends 9A 02 00 00 and i(-1) appends four FF bytes.
    Bytes& i(int32_t v) {
        for (int k = 0; k < 4; ++k)
            s += char((uint32_t(v) >> (8 * k)) & 0xFF);
        return *this;
    }
    // Copies the bit pattern and emits it lowest byte first, so the double is kept exactly and the
    // result does not depend on the host's byte order.
    Bytes& d(double v) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int k = 0; k < 8; ++k)
            s += char((u >> (8 * k)) & 0xFF);
        return *this;
    }
    // The length excludes the closing zero byte, which is still written: str("deep") takes 4 + 4 +
    // 1 = 9 bytes and str("") takes 5.
    Bytes& str(const std::string& t) {
        i(int32_t(t.size()));
        s += t;
        s += '\0';
        return *this;
    }
    // A fixed block of three integers and two doubles, 12 + 16 = 28 bytes, placed after a slot's
    // presence value of 1.
    Bytes& power() { return i(3).i(0).i(-666).d(666.666).d(-666.0); }
};
} // namespace

// Builds by hand a chain in which each node but the last has one child. Code that called itself
// once per level would need 60000 nested calls to read, write or free it.
TEST(TreeRecord, DeepChainReadsWritesAndFrees) {
    // Object 0 an integer, object 1 the class.
    Project p("record_deep",
              {Column{"n", 2, {}, {1, 2, 3, 4}}, symbolic("class", {"a", "b"}, {0, 1, 0, 1})}, 1);
    ASSERT_TRUE(p.motor);
    const int depth = 60000;
    Bytes b;
    b.s = "Vorel_tree";
    b.i(2).i(0).str("deep").i(0).i(1);
    std::ostringstream display(std::ios::binary);
    KVBinStream ds(&display);
    // The display options are written by their own class and copied in, so the hand-made record
    // follows that layout without spelling it out.
    KVTreePreferences().write(&ds);
    b.s += display.str();
    for (int level = 0; level <= depth; ++level) {
        // A version 3 node: after the empty name come flags 0, preference index -1, leaf reason 0
        // and a forced count of 0.
        b.i(3).i(0).str("").i(0).i(-1).i(0).i(0);
        // The root is reached by no test, so the range is written from level 1 on.
        if (level > 0) b.i(0).i(1).i(1).i(0).i(666).i(10); // tested object 0, range (unbounded, 10]
        b.i(2).i(1).power().i(1).power();
        // The child count closes a node and its child follows at once. Levels run from 0 to depth,
        // so there are 60001 nodes, and the last one says 0.
        b.i(level < depth ? 1 : 0);
    }
    Loaded l(p, b.s, false);
    ASSERT_EQ(l.result, 0);
    KVIndNode* n = l.tree.get();
    int levels = 0;
    while (n->getTrueChildrenCount() == 1) {
        n = n->getTrueChild(0);
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    // Comparing with the hand-made bytes checks the writer against a layout spelled out here, not
    // merely against the reader.
    EXPECT_EQ(treeRecord(*l.tree), b.s);
}

// Each case spoils one number of an otherwise well-formed record of a lone root, whose good values
// are 0 forced objects, 3 slots, presence 1 and 0 children.
TEST(TreeRecord, CountsBeyondTheRecordAreRefused) {
    Project p("record_counts", twoClasses(), 2);
    ASSERT_TRUE(p.motor);
    struct Case {
        const char* what;
        int32_t forced, slots, presence, children;
    } cases[] = {
        {"forced count", 1000000, 3, 1, 0},    {"negative forced count", -1, 3, 1, 0},
        {"slot count", 0, 1000000, 1, 0},      {"more slots than objects", 0, 4, 1, 0},
        {"presence not 0 or 1", 0, 3, 2, 0},   {"child count", 0, 3, 1, 1000000},
        {"negative child count", 0, 3, 1, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b;
        b.s = "Vorel_tree";
        // Header version 1 is used because it has no display options, so the node can follow
        // directly.
        b.i(1).i(0).str("t").i(0);
        b.i(2).i(0).str("").i(-1).i(0).i(c.forced);
        b.i(c.slots);
        // At most three slots are written whatever count was announced, so a count of 1000000 runs
        // far past the end of the record.
        for (int32_t k = 0; k < 3 && k < c.slots; ++k) {
            // Only the first slot carries the presence value under test; the others keep a valid
            // 1.
            b.i(k == 0 ? c.presence : 1);
            b.power();
        }
        b.i(c.children);
        p.base.error.clear();
        Loaded l(p, b.s, false);
        EXPECT_NE(l.result, 0);
        EXPECT_EQ(l.tree->getTrueChildrenCount(), 0);
    }
}

// Pins the exact bytes of an integer range, then reads them back whole, with a wrong first value
// and cut short.
TEST(RangeRecord, IntegerBranchBytesAndBadTag) {
    Project p("range_bytes",
              {Column{"n", 2, {}, {1, 5, 10, 20}}, symbolic("class", {"a", "b"}, {0, 0, 1, 1})}, 1);
    ASSERT_TRUE(p.motor);
    p.motor->initNode(p.tree.get(), 1);
    _KVIndAttributeNode* stats = p.tree->getAttributeNode(0);
    ASSERT_NE(stats, nullptr);
    std::ostringstream out(std::ios::binary);
    KVBinStream s(&out);
    // The third argument, 1, marks the lower side as unbounded, so its 0.0 is not what gets
    // written; the upper bound 10 is marked 0.
    _KVIndIntervalRange first(0.0, 10.0, 1, 0);
    ASSERT_EQ(stats->writeRange(s, &first), 0);
    // Five little-endian integers: 1 to open the range, 1 and 0 for the two sides, 666 (9A 02) in
    // the place of the unbounded lower side, then 10.
    const unsigned char expected[] = {1, 0, 0,    0, 1, 0, 0,  0, 0, 0,
                                      0, 0, 0x9A, 2, 0, 0, 10, 0, 0, 0};
    EXPECT_EQ(out.str(), std::string(reinterpret_cast<const char*>(expected), sizeof expected));

    std::istringstream in(out.str(), std::ios::binary);
    KVBinStream r(&in);
    _KVIndRange* range = nullptr;
    ASSERT_EQ(stats->readRange(r, &range), 0);
    double bound = 0.0;
    EXPECT_EQ(range->lower(&bound), 1);
    EXPECT_EQ(range->upper(&bound), 0);
    EXPECT_EQ(bound, 10.0);
    // readRange hands the new range to the caller, who must delete it. The failed reads below
    // leave the pointer null, so they need no delete.
    delete range;

    std::string bad = out.str();
    bad[0] = 2;
    std::istringstream badIn(bad, std::ios::binary);
    KVBinStream br(&badIn);
    range = nullptr;
    EXPECT_EQ(stats->readRange(br, &range), 3);
    EXPECT_EQ(range, nullptr);
    // Fifteen of the twenty bytes end inside the fourth integer, and the answer is 2, distinct
    // from the 3 for a wrong opening value.
    std::istringstream shortIn(out.str().substr(0, 15), std::ios::binary);
    KVBinStream sr(&shortIn);
    EXPECT_EQ(stats->readRange(sr, &range), 2);
    EXPECT_EQ(range, nullptr);
}

TEST(RangeRecord, RealBoundsAreExactDoubles) {
    Project p("range_real", {real("x", {0.1, 0.2, 0.3}), symbolic("class", {"a", "b"}, {0, 0, 1})},
              1);
    ASSERT_TRUE(p.motor);
    p.motor->initNode(p.tree.get(), 1);
    _KVIndAttributeNode* stats = p.tree->getAttributeNode(0);
    std::ostringstream out(std::ios::binary);
    KVBinStream s(&out);
    // The upper bound is the double just above 0.3, so a range saved in single precision or as
    // short text would come back different.
    _KVIndIntervalRange mid(0.1, 0.30000000000000004, 0, 0);
    ASSERT_EQ(stats->writeRange(s, &mid), 0);
    // Three integers and two doubles: 12 + 16 = 28 bytes, against 20 for the integer range.
    EXPECT_EQ(out.str().size(), 28u);
    std::istringstream in(out.str(), std::ios::binary);
    KVBinStream r(&in);
    _KVIndRange* range = nullptr;
    ASSERT_EQ(stats->readRange(r, &range), 0);
    double lo = 0, hi = 0;
    range->lower(&lo);
    range->upper(&hi);
    EXPECT_EQ(lo, 0.1);
    EXPECT_EQ(hi, 0.30000000000000004);
    delete range;
}

// Gives a second tree a registry entry of its own, assigns the first tree over it and then
// collapses it. Entries must be replaced, counted and released without touching the first tree.
TEST(TreeRegistry, AssignmentAndCopyKeepCountsAndOwnEntries) {
    Project p("registry_assign", twoClasses(), 2);
    ASSERT_TRUE(p.motor);
    p.build();
    KVIndPreferences other(*p.options);
    // One option is changed so that the second tree starts with preferences unlike those of the
    // tree assigned to it.
    other.set(2, int32_t(9));
    KVIndTree second(p.base.data.get(), p.motor.get(), &p.base.error, nullptr);
    p.motor->setPreferences(&other);
    T_KVList<int32_t> sorted(16, 16);
    p.motor->getSortedList(sorted);
    p.motor->start(&sorted, &second, nullptr, nullptr);
    // The motor was pointed at a local object, so it is set back to the project's options before
    // the assignment and the checks that follow.
    p.motor->setPreferences(p.options.get());
    ASSERT_EQ(second.getPrefCount(), 1);

    second = *p.tree;
    ASSERT_EQ(second.getPrefCount(), p.tree->getPrefCount());
    for (long i = 0; i < second.getPrefCount(); ++i) {
        EXPECT_TRUE(*second.findPref(i) == *p.tree->findPref(i));
        EXPECT_EQ(second.getPrefUseCount(i), p.tree->getPrefUseCount(i));
    }
    for (KVIndNode* n : preorder(&second)) {
        if (const KVIndPreferences* prefs = n->getRegisteredPreferences()) {
            // Compares addresses, not values: a node must point into the registry of its own tree,
            // or it would be left dangling once the source tree is freed.
            EXPECT_EQ(second.findPref(second.findPrefIndex(prefs)), prefs);
        }
    }
    // Collapsing the copy releases its own entries only.
    second.cut();
    EXPECT_EQ(second.getPrefCount(), 0);
    // The source tree's first entry must still count the number of its nodes less two, which shows
    // that the cut took nothing from it.
    EXPECT_EQ(p.tree->getPrefUseCount(0), long(preorder(p.tree.get()).size() - 2));
}

// Mixes a version 1 header and root with version 2 children, and checks that fields missing from
// the old layouts take their defaults.
TEST(TreeRecord, VersionOneRecordsRead) {
    Project p("record_v1", twoClasses(), 2);
    ASSERT_TRUE(p.motor);
    KVTreePreferences display;
    display.set(KVTreePreferences::kShowId, int32_t(1));
    // Version 1: no display options; a node of version 1 has no flags and no forced objects,
    // one of version 2 has forced objects; a preference index of P leaves a node undeveloped.
    Bytes b;
    b.s = "Vorel_tree";
    b.i(1).i(0).str("old").i(0);
    // The root's preference index is 0 and the registry count is also 0, so the index equals the
    // count and the root ends up with no registered preferences.
    b.i(1).i(0).str("root").i(0).i(0).i(3);
    b.i(1).power().i(1).power().i(1).power();
    b.i(2);
    for (int code = 0; code < 2; ++code) {
        // A version 2 node: empty name, preference index -1, leaf reason 1, then one forced
        // object, -1. These are the values checked on the second child below.
        b.i(2).i(0).str("").i(-1).i(1).i(1).i(-1);
        b.i(0).i(1).i(1).i(code); // tested object 0, a group of one code
        b.i(3).i(1).power().i(1).power().i(1).power().i(0);
    }
    // The tree is made here and not through Loaded because it needs display options from its
    // constructor: the record has none, so kShowId must still be 1 after the read.
    auto tree =
        std::make_unique<KVIndTree>(p.base.data.get(), p.motor.get(), &p.base.error, &display);
    p.motor->initNode(tree.get(), 1);
    std::istringstream in(b.s, std::ios::binary);
    KVBinStream s(&in);
    tree->setBinStream(&s);
    ASSERT_EQ(tree->read(), 0);
    EXPECT_STREQ(tree->getName(), "old");
    EXPECT_STREQ(tree->GetName().c(), "root");
    EXPECT_EQ(tree->getRegisteredPreferences(), nullptr);
    EXPECT_EQ(tree->getForcedAttributes().getCount(), 0);
    EXPECT_EQ(tree->m_flags, 0u);
    int32_t showId = 0;
    tree->getTreePreferences()->get(KVTreePreferences::kShowId, &showId);
    EXPECT_EQ(showId, 1);
    ASSERT_EQ(tree->getTrueChildrenCount(), 2);
    EXPECT_EQ(tree->getTrueChild(1)->getLeafReason(), 1);
    ASSERT_EQ(tree->getTrueChild(1)->getForcedAttributes().getCount(), 1);
    EXPECT_EQ(tree->getTrueChild(1)->getForcedAttributes()[0], -1);
    T_KVList<int32_t> all(16, 16);
    p.base.data->getExamples(0, all);
    p.motor->insertExamples(tree.get(), all);
    EXPECT_EQ(tree->getTrueChild(0)->getNumberOfExamples(0), 4.0);
    cstr text;
    tree->getTrueChild(1)->getTestString(&text);
    EXPECT_STREQ(text.c(), "color = blue");
}

namespace {
// Records, weights and groups of a node's record set and of its ordered statistics' lists.
std::vector<double> recordsAndWeights(KVIndNode* node) {
    std::vector<double> out;
    auto add = [&](const KVIndExampleSet* set) {
        // The count goes in front so that lists of different lengths cannot line up by accident,
        // and -1 keeps a missing set apart from an empty one, which gives 0.
        out.push_back(set ? double(set->getCount()) : -1.0);
        if (!set) return;
        for (long i = 0; i < set->getCount(); ++i)
            out.push_back(set->getRecords()[int32_t(i)]);
        for (long i = 0; i < set->getWeights().getCount(); ++i)
            out.push_back(set->getWeights()[int32_t(i)]);
    };
    const KVIndExampleSetByConcept* set = node->getExampleSetByConcept();
    add(set ? set->getExampleSet() : nullptr);
    // The bound is inclusive because the starts have one more entry than there are groups, the
    // last one closing the final group.
    if (set)
        for (long g = 0; g <= set->getGroupCount(); ++g)
            out.push_back((*set->getGroupStarts())[int32_t(g)]);
    for (long j = 0; j < node->getNumberAttributeNode(); ++j) {
        _KVIndAttributeNode* stats = node->getAttributeNode(j);
        // Only ordered statistics on doubles have these lists; for other kinds, and for an empty
        // slot, the cast gives null and nothing is added.
        if (auto* ordered = dynamic_cast<T_KVIndOrderedAttributeNode<double>*>(stats)) {
            add(ordered->getKnown());
            add(ordered->getUnknown());
        }
    }
    return out;
}
} // namespace

// A tree read back and given its records for later takes them when first asked, as they would
// have been passed down at once, with the building options of the time they were given; saving
// it before gives the same record and leaves them waiting.
TEST(TreeRecord, RecordsGivenForLaterAreThoseGivenAtOnce) {
    Grown g;
    Project& p = g.p;
    const std::string bytes = treeRecord(*p.tree);
    Loaded now(p, bytes);
    ASSERT_EQ(now.result, 0);
    Loaded later(p, bytes, false);
    ASSERT_EQ(later.result, 0);
    auto all = std::make_shared<T_KVList<int32_t>>(16, 16);
    p.base.data->getExamples(0, *all);
    // Hands over the shared list without passing it down: the records stay pending until something
    // asks for them.
    p.motor->insertExamplesLater(later.tree.get(), all);
    EXPECT_TRUE(later.tree->hasPendingRecords());
    EXPECT_TRUE(treeRecord(*later.tree) == bytes);
    EXPECT_TRUE(later.tree->hasPendingRecords());

    // Another object to analyze before the records are taken: they go down as they were given.
    int32_t target = -1;
    p.options->get(KVIndPreferences::kConcept, &target);
    // The option is changed while the records are still pending, and copy() then makes the tree
    // take them. Using the current option instead of the earlier one would give groups unlike
    // those of the first tree.
    p.options->set(KVIndPreferences::kConcept, int32_t(0));
    std::unique_ptr<KVIndTree> copy(later.tree->copy());
    EXPECT_FALSE(later.tree->hasPendingRecords());
    p.options->set(KVIndPreferences::kConcept, target);

    std::vector<KVIndNode*> a = preorder(now.tree.get()), b = preorder(later.tree.get()),
                            c = preorder(copy.get());
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), c.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        // Nodes that are not leaves are woken in the three trees before their lists are compared.
        for (KVIndNode* n : {a[i], b[i], c[i]})
            if (!n->isLeaf()) n->wakeUp();
        EXPECT_EQ(recordsAndWeights(a[i]), recordsAndWeights(b[i]));
        EXPECT_EQ(recordsAndWeights(a[i]), recordsAndWeights(c[i]));
    }
    EXPECT_TRUE(treeRecord(*later.tree) == bytes);
}
