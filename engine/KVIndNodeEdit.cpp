// Tree editing (collapse, thresholds by hand, group, ungroup) and pre-pruning of KVIndNode.
#include "attributes/_KVIndAttributeData.h"
#include "attributes/_KVIndAttributeNode.h"
#include "data/KVDataBase.h"
#include "engine/KVIndExampleSetByConcept.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndNode.h"
#include "engine/KVIndOptionIds.h"
#include "engine/KVIndPartition.h"
#include "engine/KVIndTree.h"
#include "engine/_KVIndRange.h"
#include "util/KVPtrList.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {
// At or below this total weight a set counts as holding no records: conceptVariance gives 0 for it
// and stopTestsBefore draws no conclusion from its variance.
constexpr double kEmptyWeight = 0.0001;

struct Bounds {
    double low, high;
};

// A missing range or a missing end becomes an infinity, so callers can compare bounds without
// asking whether they exist. A node whose range is "up to 5" gives low = -infinity and high = 5.
Bounds boundsOf(const KVIndNode* node) {
    Bounds b{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    const _KVIndRange* range = node->getRange();
    if (!range) return b;
    double v = 0.0;
    // lower() and upper() answer nonzero when that end is absent, so v is taken only on 0.
    if (!range->lower(&v)) b.low = v;
    if (!range->upper(&v)) b.high = v;
    return b;
}

// Ranges the partition holds that are not in keep were made for it: delete them, then take keep.
void replaceRanges(KVIndPartition* partition, const T_KVPtrList<_KVIndRange>& keep) {
    // A range that find() meets in keep is still the range of a child or of a node being made, so
    // only the others may be deleted. This must run before the list is emptied, or the pointers
    // would be lost.
    for (long i = 0; i < partition->branchRanges.getCount(); ++i)
        if (keep.find(partition->branchRanges[i]) < 0) delete partition->branchRanges[i];
    partition->branchRanges.clear();
    for (long i = 0; i < keep.getCount(); ++i)
        partition->branchRanges.add(keep[i]);
}
} // namespace

// Turns the node back into a leaf. Each child leaves the list before it is deleted, so m_children
// never holds a dead pointer while a child's destructor runs. Clearing m_forced also drops an
// attribute imposed by hand, so it does not weigh on a later development.
int KVIndNode::cut() {
    needRecords();
    while (m_children.getCount() > 0) {
        KVIndNode* child = m_children.last();
        m_children.removeIndex(m_children.getCount() - 1);
        delete child;
    }
    m_forced.clear();
    makeLeaf(1);
    wakeUp();
    return 0;
}

// Splits this node on an attribute with thresholds given by the user. It answers -1 when the data,
// the attribute or its statistics are missing, 1 for an attribute of type 0, and the code of
// setThresholds when that refuses the list; in these cases the node's forced attribute stays as it
// was. The result of develop is not passed on.
int KVIndNode::developWithThreshold(long object, const T_KVList<double>& thresholds) {
    needRecords();
    KVDataBase* data = getData();
    _KVIndAttributeNode* stats = getAttributeNode(object);
    if (!data || !data->validAttribute(object) || !stats) return -1;
    if (data->attributeType(object) == 0) return 1;
    int rc = stats->setThresholds(thresholds);
    if (rc != 0) return rc;
    m_forced.clear();
    // The list is emptied first so that this attribute is its only entry; _calcLabelPower reads
    // entry 0 to mark the forced attribute.
    m_forced.push(object);
    develop(1, nullptr);
    return 0;
}

// Flattens two levels that test the same attribute: a child split on the attribute this node is
// split on is replaced, in place, by its own children. With children A, B, C and B split into B1
// and B2 on the same attribute, the list becomes A, B1, B2, C.
void KVIndNode::gatherNodes2Levels() {
    needRecords();
    if (m_children.getCount() == 0) return;
    const long tested = m_children[0]->m_splittingAttribute;
    const long mode = KVIndOpt::longOr(getIndPreferences(), KVIndOpt::unknownDistribution, 1);
    long p = 0;
    while (p < m_children.getCount()) {
        KVIndNode* child = m_children[p];
        // Three things keep a child as it is: it is a leaf, it tests another attribute, or it
        // spreads unknown values by another mode than this node. In the last case the two levels
        // do not share records out by one rule, so they are not joined.
        if (child->m_children.getCount() == 0 ||
            child->m_children[0]->m_splittingAttribute != tested ||
            KVIndOpt::longOr(child->getIndPreferences(), KVIndOpt::unknownDistribution, 1) !=
                mode) {
            ++p;
            continue;
        }
        m_children.removeIndex(p);
        for (long i = 0; i < child->m_children.getCount(); ++i) {
            KVIndNode* grandChild = child->m_children[i];
            grandChild->m_father = this;
            // The grandchild's range only held inside its father's branch, so it is narrowed by
            // that branch before moving up. Under "up to 10", a grandchild "above 5" becomes
            // "above 5, up to 10".
            if (grandChild->m_range && child->m_range)
                grandChild->m_range->intersect(*child->m_range);
            grandChild->adjustDepth();
            m_children.insert(grandChild, p + i);
        }
        // The grandchildren now belong to this node. The list is emptied before the delete so that
        // the child does not take them with it.
        child->m_children.clear();
        delete child;
        // The scan starts again because a lifted node may itself be split on the same attribute.
        // It ends, since each lift removes one node from the tree.
        p = 0;
    }
}

// The arguments are addresses of node pointers, in the manner of a qsort callback, not the nodes
// themselves.
int KVIndNode::cmpOrdRanges(const void* a, const void* b) {
    // A total order (lower bound, then upper bound) so that sorting is well defined.
    Bounds x = boundsOf(*static_cast<KVIndNode* const*>(a));
    Bounds y = boundsOf(*static_cast<KVIndNode* const*>(b));
    if (x.low != y.low) return x.low < y.low ? -1 : 1;
    if (x.high != y.high) return x.high < y.high ? -1 : 1;
    return 0;
}

// Entry point for grouping branches; it checks everything before the father changes the tree, so a
// treeError leaves the nodes as they were. With no list, or a list of one distinct node, it
// flattens the father's levels instead. Otherwise the attribute type decides: type 0 merges sets
// of codes, other types merge neighbouring intervals.
int KVIndNode::regroupTests(T_KVPtrList<KVIndNode>* siblings) {
    needRecords();
    KVIndNode* father = m_father;
    if (!father) return treeError(5);
    T_KVPtrList<KVIndNode> list(16, 16);
    if (siblings)
        for (long i = 0; i < siblings->getCount(); ++i) {
            KVIndNode* node = (*siblings)[i];
            if (!node || node->m_father != father) return treeError(6);
            // A node given twice counts once, so a list naming one node twice takes the path for a
            // single node.
            if (list.find(node) < 0) list.add(node);
        }
    // From here on this node may be deleted by its father: only locals are used.
    if (list.getCount() <= 1) {
        father->gatherNodes2Levels();
        return 0;
    }
    KVDataBase* data = getData();
    const long tested = m_splittingAttribute;
    if (!data || data->attributeType(tested) != 0) {
        // Merging all the branches of an interval split would leave one branch and no test, so at
        // least one child must stay out of the list.
        if (list.getCount() >= father->m_children.getCount()) return treeError(7);
        std::vector<KVIndNode*> sorted(list.getList(), list.getList() + list.getCount());
        // The lambda passes the addresses of its own parameters because cmpOrdRanges expects
        // pointers to node pointers.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](KVIndNode* x, KVIndNode* y) { return cmpOrdRanges(&x, &y) < 0; });
        // Each interval must end exactly where the next begins, and both inner ends must exist.
        // "Up to 5" followed by "5 to 8" passes; "up to 5" followed by "6 to 8" gives error 11,
        // since the merged interval would claim the gap.
        for (size_t i = 0; i + 1 < sorted.size(); ++i) {
            double high = 0.0, low = 0.0;
            const _KVIndRange* first = sorted[i]->m_range;
            const _KVIndRange* second = sorted[i + 1]->m_range;
            if (!first || !second || first->upper(&high) || second->lower(&low) || high != low)
                return treeError(11);
        }
        T_KVPtrList<KVIndNode> sortedList(16, 16);
        for (KVIndNode* node : sorted)
            sortedList.add(node);
        father->gatherOrderedBrothers(&sortedList);
        return 0;
    }
    father->gatherNonOrderedNodes(&list);
    return 0;
}

void KVIndNode::gatherOrderedBrothers(T_KVPtrList<KVIndNode>* sorted) {
    mergeSiblings(sorted, 1);
}

void KVIndNode::gatherNonOrderedNodes(T_KVPtrList<KVIndNode>* siblings) {
    mergeSiblings(siblings, 0);
}

// Replaces several children by one that covers them all. The old nodes are removed, the
// attribute's statistics cut this node's records again by the merged range and the remaining
// children's ranges, and only the merged branch gets a new node. For ordered input the list must
// already be sorted by range, as regroupTests does.
void KVIndNode::mergeSiblings(T_KVPtrList<KVIndNode>* siblings, int ordered) {
    if (!siblings || siblings->getCount() < 2) return;
    const long count = siblings->getCount();
    for (long i = 0; i < count; ++i)
        if ((*siblings)[i]->m_father != this) return;
    const long tested = (*siblings)[0]->m_splittingAttribute;
    _KVIndAttributeNode* testedStats = getAttributeNode(tested);
    if (!testedStats) return;

    _KVIndRange* merged = nullptr;
    if (ordered) {
        double low = 0.0, high = 0.0;
        const _KVIndRange* first = (*siblings)[0]->m_range;
        const _KVIndRange* last = (*siblings)[count - 1]->m_range;
        // A missing range or end is passed on as an absent bound, so merging "up to 5" with "5 to
        // 8" gives an interval with no lower end and 8 as its upper end.
        int lowAbsent = first ? first->lower(&low) : 1;
        int highAbsent = last ? last->upper(&high) : 1;
        merged = new _KVIndIntervalRange(low, high, lowAbsent, highAbsent);
    } else {
        auto* set = new _KVIndSetRange;
        for (long i = 0; i < count; ++i)
            if (auto* codes = dynamic_cast<const _KVIndSetRange*>((*siblings)[i]->m_range))
                set->addCodes(*codes);
        merged = set;
    }

    // Position of the merged branch among the children that remain.
    KVIndNode* anchor = ordered ? (*siblings)[0] : (*siblings)[count - 1];
    // Only children that stay are counted, because the index is used after the siblings are gone.
    // With children A, B, C, D and codes merged from B and D in that order, the anchor is D, A and
    // C come before it, and the new node goes to index 2.
    long position = 0;
    for (long i = 0; i < m_children.getCount() && m_children[i] != anchor; ++i)
        if (siblings->find(m_children[i]) < 0) ++position;
    for (long i = count - 1; i >= 0; --i) {
        KVIndNode* node = (*siblings)[i];
        forgetChild(node);
        delete node;
    }

    T_KVPtrList<_KVIndRange> ranges(16, 16);
    // The merged range goes first so that its branch is number 0; the construction of the new node
    // and the clean-up of the branch sets below both count on that.
    ranges.add(merged);
    for (long i = 0; i < m_children.getCount(); ++i)
        ranges.add(m_children[i]->m_range);
    KVIndPartition* partition = testedStats->partitionFromRanges(&ranges);
    if (!partition) {
        delete merged;
        fallAsleep();
        return;
    }
    // The partition now lists the very range objects the children hold. Deleting it later does not
    // touch them, since its destructor frees only the set of unknowns.
    replaceRanges(partition, ranges);
    partition->distributeUnknowns(
        KVIndOpt::longOr(getIndPreferences(), KVIndOpt::unknownDistribution, 1));

    auto* node = new KVIndNode(this, partition, 0);
    node->m_splittingAttribute = tested;
    if (!node->m_range) node->m_range = merged;
    m_children.insert(node, position);
    T_KVPtrList<KVIndNode> made(16, 16);
    made.add(node);
    KVDataBase* data = getData();
    splitStatistics(partition, made, 0, tested, data && data->attributeType(tested) == 0);
    // Branch 0 stays with the new node. The other children keep the record sets they had, so the
    // freshly cut sets of their branches have no owner and are deleted here; the partition's
    // destructor would not do it.
    for (long b = 1; b < partition->getBranchCount(); ++b)
        delete partition->branchSets[b];
    delete partition;
    fallAsleep();
}

// Splits a group of codes back into one branch per code. It needs a father (error 8), and an
// attribute of type 0 with a set of codes as this node's range (error 9).
int KVIndNode::ungroupTests() {
    needRecords();
    KVIndNode* father = m_father;
    if (!father) return treeError(8);
    KVDataBase* data = getData();
    if (!data || data->attributeType(m_splittingAttribute) != 0 ||
        !dynamic_cast<const _KVIndSetRange*>(m_range))
        return treeError(9);
    // This node is deleted by its father: nothing of it is used after the call.
    father->ungatherNonOrderedNodes(this);
    return 0;
}

// Puts one child per code where the grouped child stood. With children A, {2, 5}, C the ranges
// become A, {2}, {5}, C, so position is 1 and the new nodes take branches 1 and 2. The codes are
// copied out first because the set dies with the child.
void KVIndNode::ungatherNonOrderedNodes(KVIndNode* child) {
    const long position = m_children.find(child);
    const auto* set = dynamic_cast<const _KVIndSetRange*>(child ? child->m_range : nullptr);
    if (position < 0 || !set) return;
    const long tested = child->m_splittingAttribute;
    _KVIndAttributeNode* testedStats = getAttributeNode(tested);
    if (!testedStats) return;
    // One branch per code in the range's own order; a repeated code (a damaged record) would
    // only make an empty branch.
    std::vector<long> codes;
    for (int32_t i = 0; i < set->getCodes().getCount(); ++i) {
        const long code = set->getCodes()[i];
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
    const long valueCount = long(codes.size());

    // The ranges follow the order of the children, which makes a branch number equal to the index
    // its node has in m_children. The loops below use position + r for both.
    T_KVPtrList<_KVIndRange> ranges(16, 16);
    for (long i = 0; i < position; ++i)
        ranges.add(m_children[i]->m_range);
    for (long code : codes) {
        auto* single = new _KVIndSetRange;
        single->addCode(code);
        ranges.add(single);
    }
    for (long i = position + 1; i < m_children.getCount(); ++i)
        ranges.add(m_children[i]->m_range);
    m_children.removeIndex(position);
    delete child;

    KVIndPartition* partition = testedStats->partitionFromRanges(&ranges);
    if (!partition) {
        // On failure only the single-code ranges made here are deleted; those on either side still
        // belong to the remaining children.
        for (long r = 0; r < valueCount; ++r)
            delete ranges[position + r];
        fallAsleep();
        return;
    }
    replaceRanges(partition, ranges);
    partition->distributeUnknowns(
        KVIndOpt::longOr(getIndPreferences(), KVIndOpt::unknownDistribution, 1));
    T_KVPtrList<KVIndNode> made(16, 16);
    // Inserting from the last code to the first at one fixed index leaves the nodes in the order
    // of the codes.
    for (long r = valueCount - 1; r >= 0; --r) {
        auto* node = new KVIndNode(this, partition, position + r);
        node->m_splittingAttribute = tested;
        m_children.insert(node, position);
    }
    for (long r = 0; r < valueCount; ++r)
        made.add(m_children[position + r]);
    splitStatistics(partition, made, position, tested, 1);
    for (long b = 0; b < partition->getBranchCount(); ++b)
        if (b < position || b >= position + valueCount) delete partition->branchSets[b];
    delete partition;
    fallAsleep();
}

// Weighted variance of the concept over the records whose value is known, with their total weight
// in *weight. Values 2 and 4 with weights 1 and 3 have mean 3.5, squares 2.25 + 0.75 = 3, and
// variance 3 / 4 = 0.75. A missing set or motor, or a concept outside the list, gives 0 with
// weight 0.
double KVIndNode::conceptVariance(const KVIndExampleSetByConcept* set, double* weight) const {
    *weight = 0.0;
    KVIndMotor* motor = getMotor();
    long target = KVIndOpt::longOr(getIndPreferences(), KVIndOpt::conceptId, -1);
    if (!set || !motor || target < 0 || target >= motor->getAttributedataList().getCount())
        return 0.0;
    _KVIndAttributeData* column = motor->getAttributedataList()[target];
    const KVIndExampleSet& records = *set->getExampleSet();
    const int32_t* index = records.getRecords().getList();
    // Two passes (mean, then squared deviations): stable for dates and large integers.
    double w = 0.0, sum = 0.0;
    for (long i = 0; i < records.getCount(); ++i) {
        double v;
        // Records with an unknown value are left out here and in the second pass alike; both
        // passes must skip the same ones, or w would not match the squares.
        if (!column->getColumnValue(index[i], 0, &v)) continue;
        double wi = records.weightAt(i);
        w += wi;
        sum += wi * v;
    }
    *weight = w;
    if (w <= kEmptyWeight) return 0.0;
    const double mean = sum / w;
    double squares = 0.0;
    for (long i = 0; i < records.getCount(); ++i) {
        double v;
        if (!column->getColumnValue(index[i], 0, &v)) continue;
        double d = v - mean;
        squares += records.weightAt(i) * d * d;
    }
    return squares / w;
}

// Decides before a split is sought whether the node stays a leaf: 1 stops, 0 goes on, and a failed
// option read returns its own code. Depth and record count come first since they need no look at
// the concept's values.
int KVIndNode::stopTestsBefore() {
    needRecords();
    const KVIndPreferences* options = getIndPreferences();
    long flag = 0, limit = 0;
    int rc = KVIndOpt::readLong(options, KVIndOpt::depthLimit, flag);
    if (rc) return rc;
    if (flag) {
        if ((rc = KVIndOpt::readLong(options, KVIndOpt::maxDepth, limit))) return rc;
        // The comparison is unsigned, so a negative limit turns into a huge one and never stops
        // the tree.
        if ((unsigned long)m_depth >= (unsigned long)limit) return 1;
    }
    if ((rc = KVIndOpt::readLong(options, KVIndOpt::exampleNumberLimit, flag))) return rc;
    if (flag) {
        if ((rc = KVIndOpt::readLong(options, KVIndOpt::minExampleNumber, limit))) return rc;
        long records = m_exampleSetBC ? m_exampleSetBC->getCount() : 0;
        // This counts records, not weights, and the limit itself stops: with a limit of 5, a node
        // of 5 records is not split and one of 6 may be.
        if (records <= limit) return 1;
    }
    long target = KVIndOpt::longOr(options, KVIndOpt::conceptId, -1);
    KVDataBase* data = getData();
    if (target < 0 || !data || !data->validAttribute(target)) return 0;
    long type = data->attributeType(target);
    if (type == 0 || type == 1) return 0;
    if ((rc = KVIndOpt::readLong(options, KVIndOpt::prePruneCalculation, flag))) return rc;
    if (!flag) return 0;
    double factor = 0.0;
    if ((rc = options->get(KVIndOpt::prePruneConstant, &factor))) return rc;
    double rootWeight = 0.0, nodeWeight = 0.0;
    double rootVariance = m_tree ? m_tree->rootConceptVariance(&rootWeight) : 0.0;
    double nodeVariance = conceptVariance(m_exampleSetBC, &nodeWeight);
    // The node stops once its variance is below a fraction of the root's: with a factor of 0.1 and
    // a root variance of 50, any variance under 5 stops it. Both weights must count, so a node
    // outside a tree, or one without known values, is not stopped here.
    if (rootWeight > kEmptyWeight && nodeWeight > kEmptyWeight &&
        nodeVariance < factor * rootVariance)
        return 1;
    return 0;
}

// No test is applied once the partition is known, so a split that was found is not refused here.
int KVIndNode::stopTestsAfter(KVIndPartition*) {
    return 0;
}
