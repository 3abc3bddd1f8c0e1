// The tree record of the project file and the node records inside it.
#include "engine/KVIndTree.h"

#include <climits>
#include <istream>
#include <memory>
#include <vector>

#include "attributes/_KVIndAttributeNode.h"
#include "data/KVBinStream.h"
#include "data/KVDataBase.h"
#include "data/KVIndPreferences.h"
#include "engine/KVIndExampleSetByConcept.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndPartition.h"
#include "engine/KVIndRegisteredPreferences.h"
#include "engine/_KVIndRange.h"

namespace {
const char kTreeTag[] = "Vorel_tree";
// Version 2 of the tree record adds the display options after the registry; read still accepts
// version 1.
constexpr int32_t kTreeVersion = 2;
// Node records gained the forced list in version 2 and the flags in version 3; readNodeHeader
// accepts all three.
constexpr int32_t kNodeVersion = 3;
// Fewest bytes a child's node record can take: header, tested object, range, two counts.
constexpr long long kLeastChildRecord = 40;

// Bytes left in the input; a stream that cannot tell gives no bound.
long long roomLeft(KVBinStream* stream) {
    // Measures by seeking to the end and returning to the same position. Without an input stream
    // the result is 0, so any count above zero is refused.
    std::istream* in = stream->getIstream();
    if (!in) return 0;
    const std::streampos here = in->tellg();
    if (here < 0) return LLONG_MAX;
    in->seekg(0, std::ios::end);
    const std::streampos end = in->tellg();
    in->seekg(here);
    return end < here ? 0 : static_cast<long long>(end - here);
}

bool countFits(int32_t n, long long room, long long each) {
    // Dividing the room avoids an overflow that multiplying n could cause. With 100 bytes left and
    // 40 per item, 2 fit and 3 do not.
    return n >= 0 && (long long)n <= room / each;
}
} // namespace

// ---- writing

int KVIndTree::write(int value) {
    KVBinStream* s = m_stream;
    if (!s) return 1;
    // The order here is the file format and must match read. The registry precedes the nodes
    // because they refer to its entries by index.
    if (s->writeTag(kTreeTag) || s->write(kTreeVersion) || s->write(int32_t(value)) ||
        s->write(m_treeName) || s->write(int32_t(m_registry.getCount())))
        return 1;
    for (long i = 0; i < m_registry.getCount(); ++i)
        if (int rc = m_registry[i]->write(s)) return rc;
    // This is the flag that read requires to be 1 before it reads the display options.
    if (s->write(int32_t(1))) return 1;
    if (int rc = m_display.write(s)) return rc;
    return writeNode(s);
}

int KVIndNode::writeNodeHeader(KVBinStream* s) {
    // A pointer means nothing in a file, so the entry's index is written, or -1 for a node without
    // options.
    const long prefIndex = m_prefs && m_tree ? m_tree->findPrefIndex(m_prefs) : -1;
    if (s->write(kNodeVersion) || s->write(int32_t(0)) || s->write(m_name) ||
        s->write(int32_t(m_flags)) || s->write(int32_t(prefIndex)) ||
        s->write(int32_t(m_leafReason)) || s->write(int32_t(m_forced.getCount())))
        return 1;
    for (int32_t i = 0; i < m_forced.getCount(); ++i)
        if (s->write(m_forced[i])) return 1;
    // The range belongs to the father's test, so the father's statistics write it. The root has
    // neither test nor range, and the reader likewise skips both for a node without a father.
    if (m_father) {
        // Saving writes no record: a tree whose records are still to come keeps waiting.
        _KVIndAttributeNode* tested = m_father->statisticsOf(m_splittingAttribute);
        if (!tested || s->write(int32_t(m_splittingAttribute))) return 1;
        if (int rc = tested->writeRange(*s, m_range)) return rc;
    }
    KVDataBase* data = getData();
    // One presence mark is written per slot, even for absent statistics, so that a position in the
    // record stays the object's index.
    const long slots = std::max<long>(m_attributeNodes.getCount(), data ? data->getAttCount() : 0);
    if (s->write(int32_t(slots))) return 1;
    for (long i = 0; i < slots; ++i) {
        _KVIndAttributeNode* stats = statisticsOf(i);
        if (s->write(int32_t(stats ? 1 : 0))) return 1;
        if (stats)
            if (int rc = stats->writePower(*s)) return rc;
    }
    // The child count closes the header, and the children's records follow it directly.
    return s->write(int32_t(m_children.getCount())) ? 1 : 0;
}

int KVIndNode::writeNode(KVBinStream* stream) {
    if (!stream) return 1;
    // Pre-order with an explicit stack: a record is its header, then its children's records.
    std::vector<KVIndNode*> stack{this};
    while (!stack.empty()) {
        KVIndNode* node = stack.back();
        stack.pop_back();
        if (int rc = node->writeNodeHeader(stream)) return rc;
        // Children are pushed last to first so that the first is popped next. A root with children
        // A and B, where A has a child C, is written as root, A, C, B, the order readNode expects.
        for (long i = node->m_children.getCount() - 1; i >= 0; --i)
            stack.push_back(node->m_children[i]);
    }
    return 0;
}

// ---- reading

int KVIndNode::readNodeHeader(KVBinStream* s, int32_t* children, long long* room) {
    int32_t version = 0, reserved = 0;
    // The results are 1 for an unknown node version, 2 for a short or inconsistent record and 10
    // when there is no object to analyze; codes from nested reads pass through.
    if (s->read(version)) return 2;
    if (version < 1 || version > kNodeVersion) return 1;
    cstr name;
    if (s->read(reserved) || s->read(name)) return 2;
    m_name = name;
    if (version == 3) {
        int32_t flags = 0;
        if (s->read(flags)) return 2;
        m_flags = uint32_t(flags);
    }
    int32_t prefIndex = -1, leafReason = 0;
    if (s->read(prefIndex) || s->read(leafReason)) return 2;
    if (m_prefs && m_tree) m_tree->unregisterPref(m_prefs);
    m_prefs = m_tree ? m_tree->registerPrefIndex(prefIndex) : nullptr;
    m_leafReason = leafReason;
    *room = roomLeft(s);
    // The saved list is the node's whole list: what the child took from its father is in it.
    m_forced.clear();
    if (version >= 2) {
        int32_t n = 0;
        if (s->read(n)) return 2;
        // A count from a damaged record is refused before the loop: each entry takes 4 bytes, so n
        // cannot exceed a quarter of the room.
        if (!countFits(n, *room, 4)) return 2;
        for (int32_t i = 0; i < n; ++i) {
            int32_t object = 0;
            if (s->read(object)) return 2;
            m_forced.push(object);
        }
    }
    KVDataBase* data = getData();
    if (!m_father) {
        long target = getConcept();
        if (target < 0) return 10;
        delete m_exampleSetBC;
        m_exampleSetBC = m_attributeNodes[target]->createRootExampleSetByConcept();
    } else {
        int32_t object = -1;
        if (s->read(object)) return 2;
        // The father's header has been read by now, since readNode goes from father to child.
        _KVIndAttributeNode* tested = m_father->getAttributeNode(object);
        // Siblings share one test; a range can only be read by the statistics that wrote it.
        const KVIndNode* first =
            m_father->m_children.getCount() > 0 ? m_father->m_children[0] : nullptr;
        if (!tested || (first && first != this && first->m_splittingAttribute != object)) return 2;
        m_splittingAttribute = object;
        _KVIndRange* range = nullptr;
        if (int rc = tested->readRange(*s, &range)) return rc;
        // The old range is deleted only once the new one has been read, so a failed read leaves
        // the node with a range it can still own.
        delete m_range;
        m_range = range;
    }
    *room = roomLeft(s);
    int32_t m = 0;
    if (s->read(m)) return 2;
    if (!countFits(m, *room, 4) || (data && m > data->getAttCount())) return 2;
    for (int32_t i = 0; i < m; ++i) {
        int32_t present = 0;
        if (s->read(present)) return 2;
        _KVIndAttributeNode* stats = getAttributeNode(i);
        if (present == 0) {
            if (stats) {
                delete stats;
                // The slot is set to null rather than removed, which keeps the later objects at
                // their indexes.
                m_attributeNodes.replaceIndex(nullptr, i);
            }
        } else if (present == 1 && stats) {
            if (int rc = stats->readPower(*s)) return rc;
        } else {
            // Powers of an object without statistics here cannot be skipped: a damaged record.
            return 2;
        }
    }
    *room = roomLeft(s);
    int32_t c = 0;
    if (s->read(c)) return 2;
    // A record claiming 1000 children with 400 bytes left is refused here, before any child is
    // allocated.
    if (!countFits(c, *room, kLeastChildRecord)) return 2;
    *children = c;
    return 0;
}

// Creates the children before their own records are read, because readNodeHeader needs a father
// link and existing statistics to read powers into. The partition carries a record set per child
// but no ranges; each child's range comes from its own record.
int KVIndNode::makeReadChildren(int32_t count) {
    if (count <= 0) return 0;
    long target = getConcept();
    if (target < 0) return 10;
    // Used when this node has no record set, so that the children's sets can still be created; it
    // refers to the engine's weights if there is an engine.
    KVIndExampleSet none(getMotor() ? const_cast<T_KVList<double>*>(&getMotor()->getWeights())
                                    : nullptr);
    const KVIndExampleSet& records = getExampleSet() ? *getExampleSet() : none;
    KVIndPartition partition;
    for (int32_t i = 0; i < count; ++i) {
        KVIndExampleSetByConcept* set =
            m_attributeNodes[target]->createExampleSetByConcept(records);
        if (!set) {
            // The partition's destructor does not delete branch sets, and no child has taken one
            // yet, so they must be deleted here.
            partition.deleteBranches();
            return 2;
        }
        partition.branchSets.add(set);
    }
    T_KVPtrList<KVIndNode> made(16, 16);
    for (int32_t i = 0; i < count; ++i) {
        auto* child = new KVIndNode(this, &partition, i);
        m_children.add(child);
        made.add(child);
    }
    // This runs once all children exist and before any of their headers is read, as a record with
    // powers for absent statistics is rejected.
    splitStatistics(&partition, made, 0, -1, 0);
    return 0;
}

int KVIndNode::readNode(KVBinStream* stream) {
    if (!stream) return 2;
    // Children are read in order with an explicit stack, so that a deep tree cannot exhaust
    // the call stack; each entry is a node and the next of its children to read.
    struct Pending {
        KVIndNode* node;
        int32_t next;
    };
    std::vector<Pending> stack;
    long long room = 0;
    int32_t children = 0;
    if (int rc = readNodeHeader(stream, &children, &room)) return rc;
    if (int rc = makeReadChildren(children)) return rc;
    stack.push_back({this, 0});
    while (!stack.empty()) {
        Pending& top = stack.back();
        if (top.next >= top.node->m_children.getCount()) {
            stack.pop_back();
            continue;
        }
        // The position advances before the push below, which may move the stack's storage and
        // leave top dangling; top must not be used after it.
        KVIndNode* child = top.node->m_children[top.next++];
        // On a failure the children made so far stay attached, and KVIndTree::read clears them
        // through dropContent.
        if (int rc = child->readNodeHeader(stream, &children, &room)) return rc;
        if (int rc = child->makeReadChildren(children)) return rc;
        stack.push_back({child, 0});
    }
    return 0;
}

void KVIndTree::dropContent() {
    m_pending.reset();
    std::vector<KVIndNode*> doomed;
    for (long i = m_children.getCount() - 1; i >= 0; --i)
        doomed.push_back(m_children[i]);
    // The list is emptied before any node is deleted, so it never holds a pointer to a deleted
    // child.
    m_children.clear();
    for (KVIndNode* node : doomed)
        delete node;
    // The root releases its entry while the registry is intact. If that was the last use, the
    // entry is deleted and removed there, so the loop below cannot delete it twice.
    if (m_prefs) unregisterPref(m_prefs);
    m_prefs = nullptr;
    for (long i = 0; i < m_registry.getCount(); ++i)
        delete m_registry[i];
    m_registry.clear();
    m_remembered = nullptr;
    m_rememberedIndex = -1;
    m_forced.clear();
    m_leafReason = 0;
    m_name = cstr();
    m_flags = 0;
    // The root outlives its content, so its statistics stay and only their powers are reset.
    for (long i = 0; i < m_attributeNodes.getCount(); ++i)
        if (m_attributeNodes[i]) m_attributeNodes[i]->resetPower();
    clearDistributionCache();
}

int KVIndTree::read() {
    KVBinStream* s = m_stream;
    if (!s) return 2;
    if (s->verifyTag(kTreeTag) != 0) return report(4);
    int32_t version = 0, value = 0, count = 0;
    if (s->read(version)) return 2;
    if (version != 1 && version != 2) return report(3);
    cstr name;
    if (s->read(value) || s->read(name) || s->read(count)) return 2;
    if (!countFits(count, roomLeft(s), 4)) return 2;
    // Options, display and name are read into locals first, so a failure before dropContent leaves
    // the present tree as it was.
    std::vector<std::unique_ptr<KVIndRegisteredPreferences>> entries;
    for (int32_t i = 0; i < count; ++i) {
        KVIndPreferences options(nullptr);
        if (int rc = options.read(s)) return rc;
        entries.push_back(std::make_unique<KVIndRegisteredPreferences>(options));
    }
    KVTreePreferences display(m_display);
    if (version == 2) {
        int32_t flag = 0;
        if (s->read(flag)) return 2;
        if (flag != 1) return report(3);
        if (int rc = display.read(s)) return rc;
    }
    dropContent();
    // File order is kept, as node records use these indexes. Each entry starts with a use count of
    // 0, and readNodeHeader raises it for each node that names it.
    for (auto& entry : entries)
        m_registry.add(entry.release());
    int rc = readNode(s);
    if (rc != 0) {
        // A tree whose children lack ranges or statistics must never reach the caller.
        dropContent();
        return rc;
    }
    // Name and display options change only after every node has been read; a failure among the
    // nodes empties the tree but keeps the old ones.
    m_treeName = name;
    m_display = display;
    return 0;
}
