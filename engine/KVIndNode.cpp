/*
 * Grows, fills and walks the nodes of an induction tree. A node holds its records grouped by the
 * object to analyze, statistics indexed by object number, and the range that leads to it from its
 * father. Development runs in stages: planDevelop picks the object to test and makes a partition,
 * the statistics are split along it, and finishDevelop hangs the children on the node or makes it
 * a leaf. New records come down level by level through insert, which routes them by the children's
 * ranges and then merges them. Once split, the statistics drop their working lists, and wakeUp
 * gets them back by repeating the fathers' splits from the nearest awake ancestor down.
 */
#include "engine/KVIndNode.h"

#include "attributes/KVIndScratch.h"
#include "attributes/_KVIndAttributeData.h"
#include "attributes/_KVIndAttributeNode.h"
#include "data/KVDataBase.h"
#include "engine/KVIndExampleSetByConcept.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndOptionIds.h"
#include "engine/KVIndPartition.h"
#include "engine/KVIndTree.h"
#include "engine/KVIndWorkers.h"
#include "engine/_KVIndRange.h"
#include "util/KVPtrList.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {
// Weight at or below which hasExamples treats a node as empty when unknownDistribution is 1. A
// node holding one record of weight 0.00005 has a count of 1 but is reported as having no
// examples.
constexpr double kEmptyWeight = 0.0001;

// The engine's threads, as the statistics' columns know them; null when none does.
KVIndWorkers* workersOf(const T_KVPtrList<_KVIndAttributeNode>& stats) {
    // Slots may be null, because the list is indexed by object number, so the search goes on until
    // a column that knows its threads turns up.
    for (long j = 0; j < stats.getCount(); ++j)
        if (stats[j] && stats[j]->getColumn())
            if (KVIndWorkers* workers = stats[j]->getColumn()->getWorkers()) return workers;
    return nullptr;
}
} // namespace

// Makes a node with no father, records or range; whoever uses it fills these in afterwards.
KVIndNode::KVIndNode()
    : m_children(0, 16), m_forced(0, 16), m_attributeNodes(0, 16), m_insertedNodes(0, 16) {
    initNode();
}

// Takes over the range and example set of one branch: the pointers are copied, not their contents,
// and the destructor deletes them. The partition must therefore be deleted without its branches
// afterwards. A null partition gives a child with neither, which the assignment operator uses
// before filling the copy.
KVIndNode::KVIndNode(KVIndNode* father, KVIndPartition* partition, long branch)
    : m_children(0, 16), m_forced(0, 16), m_attributeNodes(0, 16), m_insertedNodes(0, 16) {
    if (partition && branch >= 0) {
        if (branch < partition->branchRanges.getCount()) m_range = partition->branchRanges[branch];
        if (branch < partition->branchSets.getCount())
            m_exampleSetBC = partition->branchSets[branch];
    }
    m_father = father;
    m_tree = father ? father->m_tree : nullptr;
    m_depth = father ? father->m_depth + 1 : 0;
    // The father's first forced object is the one for his own split, so the child starts from the
    // second. A father with 4, 7, 2 gives children with 7, 2, and theirs get 2. The list is copied
    // now, so a later change at the father does not reach children already made.
    if (father)
        for (long i = 1; i < father->m_forced.getCount(); ++i)
            m_forced.push(father->m_forced[i]);
    initNode();
}

// Sets starting values for the constructors. It overwrites pointers without deleting or
// unregistering what they held, so it does not suit a node already in use. A total weight of -1
// means not computed yet, and a splitting attribute of -1 means that no split made this node.
void KVIndNode::initNode() {
    m_totalWeight = -1.0;
    m_prefs = nullptr;
    m_insertedSetBC = nullptr;
    m_splittingAttribute = -1;
    m_color = int32_t(0xFF000000u);
    m_name = cstr();
}

// Deletes the whole subtree and what the node owns. The father's list is not touched: forgetChild
// has to take the node out of it, or the father keeps a dangling pointer.
KVIndNode::~KVIndNode() {
    if (m_prefs && m_tree) m_tree->unregisterPref(m_prefs);
    m_prefs = nullptr;
    // Descendants are taken out first, so that deleting a deep tree never recurses.
    std::vector<KVIndNode*> doomed;
    for (long i = m_children.getCount() - 1; i >= 0; --i)
        doomed.push_back(m_children[i]);
    m_children.clear();
    // The vector grows while it is walked, so the loop goes by index; iterators would not survive
    // a reallocation. Emptying each child list as it is read means that every delete below finds a
    // node without children.
    for (size_t k = 0; k < doomed.size(); ++k) {
        T_KVPtrList<KVIndNode>& below = doomed[k]->m_children;
        for (long i = below.getCount() - 1; i >= 0; --i)
            doomed.push_back(below[i]);
        below.clear();
    }
    for (KVIndNode* node : doomed)
        delete node;
    deleteAttributeNodes();
    for (long i = 0; i < m_insertedNodes.getCount(); ++i)
        delete m_insertedNodes[i];
    m_insertedNodes.clear();
    delete m_insertedSetBC;
    delete m_exampleSetBC;
    delete m_range;
}

// Also used by assignment, so the list has to end up empty and usable, not just have its objects
// freed.
void KVIndNode::deleteAttributeNodes() {
    for (long i = 0; i < m_attributeNodes.getCount(); ++i)
        delete m_attributeNodes[i];
    m_attributeNodes.clear();
}

// Deep copy of the subtree: range, example sets, statistics and children are duplicated. Father,
// tree, depth and forced list stay those of the receiving node, so a copy can be hung elsewhere or
// in another tree. It calls itself once for each level of the copied tree.
KVIndNode& KVIndNode::operator=(const KVIndNode& other) {
    if (this == &other) return *this;
    // The copy holds the records of the tree it is made from.
    other.needRecords();
    while (m_children.getCount() > 0) {
        KVIndNode* child = m_children.last();
        m_children.removeIndex(m_children.getCount() - 1);
        delete child;
    }
    deleteAttributeNodes();
    m_splittingAttribute = other.m_splittingAttribute;
    delete m_range;
    m_range = other.m_range ? other.m_range->clone() : nullptr;
    // The old entry is given back before the new one is looked up, so the tree's user count for it
    // stays right.
    if (m_prefs && m_tree) m_tree->unregisterPref(m_prefs);
    m_prefs = nullptr;
    // An entry pointer belongs to its own tree's list, so it is carried across as an index. This
    // relies on both lists having the same entries at the same positions.
    if (other.m_prefs && other.m_tree && m_tree) {
        long index = other.m_tree->findPrefIndex(other.m_prefs);
        // Within one tree the copy is one more user of the entry; a tree copy already carries the
        // counts.
        m_prefs =
            m_tree == other.m_tree ? m_tree->registerPrefIndex(index) : m_tree->findPref(index);
    }
    m_leafReason = other.m_leafReason;
    delete m_exampleSetBC;
    m_exampleSetBC =
        other.m_exampleSetBC ? new KVIndExampleSetByConcept(*other.m_exampleSetBC) : nullptr;
    delete m_insertedSetBC;
    m_insertedSetBC =
        other.m_insertedSetBC ? new KVIndExampleSetByConcept(*other.m_insertedSetBC) : nullptr;
    m_name = other.m_name;
    m_color = other.m_color;
    // The values only: the colour list belongs to the other tree's display options.
    m_barChart = other.m_barChart;
    m_barChart.SetColorsBarChart(nullptr);
    // Attaching puts the copy in the slot of its object number and makes this node its owner, so
    // gaps in the source list become null slots here too.
    for (long i = 0; i < other.m_attributeNodes.getCount(); ++i)
        if (other.m_attributeNodes[i]) attachAttributeNode(other.m_attributeNodes[i]->copyNode());
    // The child is built with this node as father first, which gives it the right tree and depth;
    // the assignment then needs that tree to find the preference entry.
    for (long i = 0; i < other.m_children.getCount(); ++i) {
        auto* child = new KVIndNode(this, nullptr, 0);
        *child = *other.m_children[i];
        m_children.add(child);
    }
    return *this;
}

// ---- children and walks

int KVIndNode::hasExamples() const {
    needRecords();
    if (!m_exampleSetBC || m_exampleSetBC->getCount() == 0) return 0;
    // Under distribution mode 1 the record count is not enough, since the weights may add up to
    // next to nothing; in the other modes one record is enough.
    if (KVIndOpt::longOr(getIndPreferences(), KVIndOpt::unknownDistribution, 1) != 1) return 1;
    // The sum is kept until the records change. Code that changes or regroups them must set it
    // back to -1, as insert and rebuildExampleSetIfNeeded do.
    if (m_totalWeight < 0.0) m_totalWeight = getNumberOfExamples(1);
    return m_totalWeight > kEmptyWeight ? 1 : 0;
}

// Counts the children as _getChild numbers them. Both must apply the same filter, or a caller
// looping up to this count would get null or miss a child.
int32_t KVIndNode::_getChildrenCount() const {
    if (KVIndOpt::longOr(getIndPreferences(), KVIndOpt::withoutExampleLeaf, 0))
        return m_children.getCount();
    int32_t shown = 0;
    for (int32_t i = 0; i < m_children.getCount(); ++i)
        shown += m_children[i]->hasExamples();
    return shown;
}

// Index among the shown children, not in m_children. With children holding 5, 0 and 3 examples and
// the option off, index 1 gives the third child and index 2 gives null.
_KVNode* KVIndNode::_getChild(int32_t i) const {
    if (i < 0) return nullptr;
    if (KVIndOpt::longOr(getIndPreferences(), KVIndOpt::withoutExampleLeaf, 0))
        return i < m_children.getCount() ? m_children[i] : nullptr;
    for (long k = 0; k < m_children.getCount(); ++k) {
        // The index is counted down only for children with examples, because the second test is
        // skipped when the first fails.
        if (m_children[k]->hasExamples() && i-- == 0) return m_children[k];
    }
    return nullptr;
}

int32_t KVIndNode::_getBkgColor() {
    return m_color;
}

// Takes the child out without deleting it; from then on the caller owns it. A node that is not in
// the list changes nothing.
void KVIndNode::forgetChild(KVIndNode* child) {
    long pos = m_children.find(child);
    if (pos >= 0) m_children.removeIndex(pos);
}

// Recomputes depths for the subtree after it was moved. A node is set before its children are
// pushed, so they read a correct value; the depth of this node's own father must already be right.
void KVIndNode::adjustDepth() {
    std::vector<KVIndNode*> stack{this};
    while (!stack.empty()) {
        KVIndNode* node = stack.back();
        stack.pop_back();
        node->m_depth = node->m_father ? node->m_father->m_depth + 1 : 0;
        for (long i = 0; i < node->m_children.getCount(); ++i)
            stack.push_back(node->m_children[i]);
    }
}

// Visits a node before its children, and those from first to last. The first nonzero result ends
// the walk and is returned.
int KVIndNode::forEachNodeBefore(KVIndNodeProc proc, void* user) {
    // Children are pushed after the visit, so a visitor that edits a node never leaves
    // pointers to deleted children on the stack.
    std::vector<KVIndNode*> stack{this};
    int result = 0;
    while (!stack.empty() && result == 0) {
        KVIndNode* node = stack.back();
        stack.pop_back();
        result = proc(node, user);
        if (result == 0)
            for (long i = node->m_children.getCount() - 1; i >= 0; --i)
                stack.push_back(node->m_children[i]);
    }
    return result;
}

// The visitor is called on a node before its children here too; the difference lies in the result.
// A positive one ends the walk and is returned, a negative one skips the children of that node and
// goes on, and zero goes down into them.
int KVIndNode::forEachNodeAfter(KVIndNodeProc proc, void* user) {
    std::vector<KVIndNode*> stack{this};
    while (!stack.empty()) {
        KVIndNode* node = stack.back();
        stack.pop_back();
        int result = proc(node, user);
        if (result > 0) return result;
        if (result < 0) continue;
        // Pushed from last to first so that the first child is popped next. The list is read after
        // the visit, so children the visitor added or removed are taken into account.
        for (long i = node->m_children.getCount() - 1; i >= 0; --i)
            stack.push_back(node->m_children[i]);
    }
    return 0;
}

// ---- options and context

const KVIndPreferences* KVIndNode::getIndPreferences() const {
    // A node's own entry wins over the engine's options. A node without one follows whatever
    // options the engine holds at the time of the call, and gets null when there is no engine.
    if (m_prefs) return m_prefs;
    KVIndMotor* motor = getMotor();
    return motor ? motor->getPreferences() : nullptr;
}

// Gives the object to analyze only if the data knows it and this node has statistics for it.
// Callers rely on that to index m_attributeNodes with the result without another test; otherwise
// error 10 is reported and the answer is -1.
long KVIndNode::getConcept() const {
    long target = KVIndOpt::longOr(getIndPreferences(), KVIndOpt::conceptId, -1);
    KVDataBase* data = getData();
    if (target < 0 || !data || !data->validAttribute(target) ||
        target >= m_attributeNodes.getCount() || !m_attributeNodes[target]) {
        treeError(10);
        return -1;
    }
    return target;
}

int KVIndNode::treeError(int code) const {
    return m_tree ? m_tree->reportError(code) : code;
}

KVTreePreferences* KVIndNode::getTreePreferences() const {
    return m_tree ? m_tree->getTreePreferences() : nullptr;
}
KVDataBase* KVIndNode::getData() const {
    return m_tree ? m_tree->getDataBase() : nullptr;
}
KVIndMotor* KVIndNode::getMotor() const {
    return m_tree ? m_tree->getIndMotor() : nullptr;
}

// The tested object is stored in the children, not in the node that is split. The children of one
// split share it, so the first can answer; a node without children gives -1.
long KVIndNode::getNextSplittingAttribute() const {
    return m_children.getCount() > 0 ? m_children[0]->m_splittingAttribute : -1;
}

// A null list removes the forcing. The node's own list is refused first, since clearing it would
// lose the values about to be copied.
void KVIndNode::setForcedAttributes(const T_KVList<int32_t>* list) {
    if (list == &m_forced) return;
    m_forced.clear();
    if (list)
        for (long i = 0; i < list->getCount(); ++i)
            m_forced.push((*list)[i]);
}

// The head of the list applies to this node; the rest is for the levels below. The answer is -1
// when nothing is forced.
long KVIndNode::getForcedAttribute() const {
    return m_forced.getCount() > 0 ? m_forced[0] : -1;
}

KVIndExampleSet* KVIndNode::getExampleSet() const {
    needRecords();
    return m_exampleSetBC ? m_exampleSetBC->getExampleSet() : nullptr;
}

double KVIndNode::getNumberOfExamples(int weighted) const {
    needRecords();
    if (!m_exampleSetBC) return 0.0;
    return weighted ? m_exampleSetBC->getWeight() : double(m_exampleSetBC->getCount());
}

// ---- records and statistics

_KVIndAttributeNode* KVIndNode::getAttributeNode(long object) const {
    needRecords();
    return statisticsOf(object);
}

// The same lookup without bringing in records that are still waiting to be inserted.
_KVIndAttributeNode* KVIndNode::statisticsOf(long object) const {
    return object >= 0 && object < m_attributeNodes.getCount() ? m_attributeNodes[object] : nullptr;
}

KVIndExampleSetByConcept* KVIndNode::getExampleSetByConcept() const {
    needRecords();
    return m_exampleSetBC;
}

namespace {
// Keeps the rule that a slot's index is its object number, and takes ownership of the node. With 2
// slots and object 5, null is added at 2, 3 and 4 and the node lands at 5. Statistics already in
// the slot are deleted unless they are the same object.
void storeAt(T_KVPtrList<_KVIndAttributeNode>& list, _KVIndAttributeNode* node) {
    long at = node->attributeNumber();
    if (at < list.getCount()) {
        if (list[at] != node) delete list[at];
        list.replaceIndex(node, at);
        return;
    }
    while (list.getCount() < at)
        list.add(nullptr);
    list.add(node);
}
} // namespace

// The address of the set pointer is handed over, not the set, because regrouping and insert put
// another set behind that pointer.
void KVIndNode::attachAttributeNode(_KVIndAttributeNode* node) {
    if (!node) return;
    storeAt(m_attributeNodes, node);
    node->setOwner(this, &m_exampleSetBC);
}

// Keeps statistics of incoming records apart from the node's own, tied to the inserted set, until
// insert merges them.
void KVIndNode::insertAttributeNode(_KVIndAttributeNode* node) {
    if (!node) return;
    storeAt(m_insertedNodes, node);
    node->setOwner(this, &m_insertedSetBC);
}

KVIndExampleSetByConcept* KVIndNode::createExampleSetBC(const KVIndExampleSet& records) {
    long target = getConcept();
    return target < 0 ? nullptr : m_attributeNodes[target]->createExampleSetByConcept(records);
}

// Groups incoming records by means of the inserted statistics. It makes its own checks because
// getConcept looks at the node's own statistics, which may not be there yet.
KVIndExampleSetByConcept* KVIndNode::createExampleSetBCfromInsert(const KVIndExampleSet& records) {
    long target = KVIndOpt::longOr(getIndPreferences(), KVIndOpt::conceptId, -1);
    if (target < 0 || target >= m_insertedNodes.getCount() || !m_insertedNodes[target]) {
        treeError(10);
        return nullptr;
    }
    return m_insertedNodes[target]->createExampleSetByConcept(records);
}

// Drops the results of earlier evaluations and gives back the preference entry, so the node
// follows the engine's options again. Children are not deleted here.
void KVIndNode::makeLeaf(long reason) {
    needRecords();
    m_leafReason = reason;
    for (long i = 0; i < m_attributeNodes.getCount(); ++i)
        if (m_attributeNodes[i]) m_attributeNodes[i]->resetPower();
    if (m_prefs && m_tree) m_tree->unregisterPref(m_prefs);
    m_prefs = nullptr;
}

// Regroups the same records when the object to analyze has changed since the set was made. The
// target must have statistics here; callers check that first. If no new set can be made, the old
// one stays.
void KVIndNode::rebuildExampleSetIfNeeded(long target) {
    if (!m_exampleSetBC || m_exampleSetBC->getGroupingObject() == target) return;
    KVIndExampleSetByConcept* rebuilt =
        m_attributeNodes[target]->createExampleSetByConcept(*m_exampleSetBC->getExampleSet());
    if (!rebuilt) return;
    // The old set can go only now, as the new one was built from its records.
    delete m_exampleSetBC;
    m_exampleSetBC = rebuilt;
    m_totalWeight = -1.0;
}

// Evaluates one object at this node. When an object is forced, the others are skipped, since
// planDevelop would not look at them.
void KVIndNode::evalDiscriminatingPower(long object) {
    needRecords();
    long forced = getForcedAttribute();
    if (forced != -1 && object != forced) return;
    _KVIndAttributeNode* stats = getAttributeNode(object);
    if (!stats) return;
    long target = getConcept();
    if (target < 0) return;
    rebuildExampleSetIfNeeded(target);
    stats->getPower(nullptr, 0, m_attributeNodes[target]);
}

// Does beforehand the work that changes the node: fetching records, waking the lists and
// regrouping. Waking can reach up into the ancestors, so it has to be over before several threads
// evaluate. Returns the object to analyze, or -1 when the node cannot be evaluated.
long KVIndNode::prepareEvaluation() {
    needRecords();
    // As getConcept, without reporting: the evaluation that follows reports a missing one.
    const long target = KVIndOpt::longOr(getIndPreferences(), KVIndOpt::conceptId, -1);
    KVDataBase* data = getData();
    if (target < 0 || !data || !data->validAttribute(int32_t(target)) ||
        target >= m_attributeNodes.getCount() || !m_attributeNodes[target])
        return -1;
    wakeUp();
    rebuildExampleSetIfNeeded(target);
    return target;
}

// Tells whether the set is already grouped by the target, without regrouping it. It repeats the
// checks of getConcept but reports no error.
bool KVIndNode::groupedBy(long target) const {
    needRecords();
    const long analyzed = KVIndOpt::longOr(getIndPreferences(), KVIndOpt::conceptId, -1);
    KVDataBase* data = getData();
    return analyzed == target && target >= 0 && data && data->validAttribute(int32_t(target)) &&
           target < m_attributeNodes.getCount() && m_attributeNodes[target] && m_exampleSetBC &&
           m_exampleSetBC->getGroupingObject() == target;
}

// Foretells whether planDevelop would get as far as evaluating objects, so that this can be done
// ahead. Its tests follow those of planDevelop and have to be changed together with them. It does
// not regroup, so a node still grouped by another object answers false.
bool KVIndNode::developEvaluates(int oneLevel, long target) {
    needRecords();
    if (!m_exampleSetBC || m_exampleSetBC->getCount() == 0 || !groupedBy(target)) return false;
    if (m_attributeNodes[target]->allValuesEqual()) return false;
    const long forced = getForcedAttribute();
    if (forced != -1) return forced != target && getAttributeNode(forced);
    return oneLevel == 1 || stopTestsBefore() == 0;
}

long KVIndNode::getBestAttribute(bool justEvaluated) {
    needRecords();
    long target = getConcept();
    if (target < 0) return -1;
    _KVIndAttributeNode* conceptStats = m_attributeNodes[target];
    long best = -1;
    // Starting below zero lets an object of power 0 be chosen when its status is 0.
    double bestPower = -1.0;
    for (long j = 0; j < m_attributeNodes.getCount(); ++j) {
        if (j == target || !m_attributeNodes[j]) continue;
        // Its evaluation would be done again, to the same end: never chosen.
        if (justEvaluated && m_attributeNodes[j]->getStatus() == kKVIndPowerNotSignificant &&
            m_attributeNodes[j]->isComputed())
            continue;
        double power = 0.0;
        int status = m_attributeNodes[j]->getPower(&power, 1, conceptStats);
        // A strict comparison, so on equal powers the lowest object number wins: 0.4, 0.7 and 0.7
        // at objects 1, 2 and 3 give 2. If no object has status 0 the answer stays -1 and the node
        // becomes a leaf.
        if (status == 0 && power > bestPower) {
            best = j;
            bestPower = power;
        }
    }
    return best;
}

// Does the whole development in one call. The plan has no children made in advance, so
// finishDevelop splits the statistics itself.
int KVIndNode::develop(int oneLevel, T_KVPtrList<KVIndNode>* newChildren, bool justEvaluated) {
    DevelopPlan plan = planDevelop(oneLevel, justEvaluated);
    return finishDevelop(plan, newChildren);
}

// Decides how the node will be split without adding any child to it. The plan must then go to
// finishDevelop, which carries it out, or to discardPlan, which frees its partition.
KVIndNode::DevelopPlan KVIndNode::planDevelop(int oneLevel, bool justEvaluated) {
    needRecords();
    DevelopPlan plan;
    // Moves the plan out into the returned value, so it must be used directly in a return. The
    // reason serves both as the leaf's mark and as the result of develop.
    auto leaf = [&](long reason) {
        plan.leaf = true;
        plan.reason = reason;
        plan.result = int(reason);
        return std::move(plan);
    };
    if (!m_exampleSetBC || m_exampleSetBC->getCount() == 0) return leaf(-1);
    long target = getConcept();
    if (target < 0) return leaf(-1);
    rebuildExampleSetIfNeeded(target);
    _KVIndAttributeNode* conceptStats = m_attributeNodes[target];
    if (conceptStats->allValuesEqual()) return leaf(-1);
    plan.forced = getForcedAttribute();
    // A forced object is not compared with others, and the status of its evaluation is not looked
    // at: it is refused when it has no statistics, is the object to analyze or gives no partition.
    if (plan.forced != -1) {
        plan.chosen = getAttributeNode(plan.forced);
        if (!plan.chosen || plan.forced == target) return leaf(-1);
        double power = 0.0;
        plan.chosen->getPower(&power, 1, conceptStats);
    } else {
        int stop = stopTestsBefore();
        // A request for exactly one level goes on even if a stop test holds; any other development
        // ends here with the test's code as the reason.
        if (stop != 0 && oneLevel != 1) return leaf(stop);
        long best = getBestAttribute(justEvaluated);
        if (best == -1) return leaf(-1);
        plan.chosen = m_attributeNodes[best];
    }
    plan.partition = plan.chosen->makePartition();
    if (!plan.partition) return leaf(-1);
    // Has to come before any split, because the children's sets and statistics are made from the
    // partition as it stands then.
    plan.partition->distributeUnknowns(
        KVIndOpt::longOr(getIndPreferences(), KVIndOpt::unknownDistribution, 1),
        workersOf(m_attributeNodes));
    // Sized once for all objects, so that splits of different objects can each write their own
    // slot without the vector moving.
    plan.outs.resize(size_t(m_attributeNodes.getCount()));
    return plan;
}

// Optional step between planDevelop and splitPlanned. The children stay in the plan and out of
// m_children until finishDevelop, so walks of the tree do not meet half-filled nodes.
void KVIndNode::makePlannedChildren(DevelopPlan& plan) {
    if (plan.leaf || !plan.partition) return;
    const long branches = plan.partition->getBranchCount();
    const long object = plan.chosen->attributeNumber();
    // Room for every object's statistics, so that splits on several threads each fill their own
    // slot; finishDevelop drops the empty tail the list would not have had.
    long objects = m_attributeNodes.getCount();
    // Slots after the last object with statistics are not needed: with statistics at 0 and 2 out
    // of four slots, the children get room for 3.
    while (objects > 0 && !m_attributeNodes[objects - 1])
        --objects;
    plan.children.reserve(size_t(branches));
    for (long i = 0; i < branches; ++i) {
        auto* child = new KVIndNode(this, plan.partition, i);
        child->m_splittingAttribute = object;
        child->m_attributeNodes.alloc(int32_t(objects));
        plan.children.push_back(child);
    }
}

// Splits one object's statistics along the plan. Each object is to be split once, as its lists are
// released right after.
void KVIndNode::splitPlanned(DevelopPlan& plan, long object) {
    _KVIndAttributeNode* stats = getAttributeNode(object);
    if (!stats || !plan.partition) return;
    // Without children to receive them, the results wait in the plan. finishDevelop uses them only
    // when plan.split is set; otherwise it clears them and splits again.
    if (plan.children.empty()) {
        auto out = std::make_unique<KVPtrList>(16, 16);
        stats->splitToChildren(plan.partition, out.get());
        stats->releaseLists();
        plan.outs[size_t(object)] = std::move(out);
        return;
    }
    KVPtrList out(16, 16);
    stats->splitToChildren(plan.partition, &out);
    stats->releaseLists();
    const long chosen = plan.chosen->attributeNumber();
    KVDataBase* data = getData();
    // A symbolic object just tested is marked as used in the children, as attachSplit does on the
    // other path.
    const bool markUsed = object == chosen && data && data->attributeType(chosen) == 0;
    for (long b = 0; b < out.getCount(); ++b) {
        auto* childStats = static_cast<_KVIndAttributeNode*>(out[b]);
        if (b < long(plan.children.size())) {
            if (markUsed) childStats->setAlreadyUsed();
            plan.children[size_t(b)]->attachAttributeNode(childStats);
        } else {
            // No child owns the statistics of a surplus branch, so they are freed here.
            delete childStats;
        }
    }
}

// Frees the branch sets and ranges along with the partition, which fits a plan whose branches no
// child has taken over yet.
void KVIndNode::discardPlan(DevelopPlan& plan) {
    if (plan.partition) {
        plan.partition->deleteBranches();
        delete plan.partition;
    }
    plan = DevelopPlan{};
}

// Carries out a plan and returns 0 for a split, or the leaf's reason. New children are also added
// to newChildren when it is given, but the node keeps ownership.
int KVIndNode::finishDevelop(DevelopPlan& plan, T_KVPtrList<KVIndNode>* newChildren) {
    if (plan.leaf) {
        makeLeaf(plan.reason);
        return plan.result;
    }
    KVIndPartition* partition = plan.partition;
    // Not run for a forced object, whose split was asked for whatever the tests say.
    if (plan.forced == -1) stopTestsAfter(partition);
    const long branches = partition->getBranchCount();
    // A split node holds a preference entry of its own; one it already has is kept, so that it is
    // not counted twice. makeLeaf and the destructor give it back.
    if (branches >= 1 && m_tree && !m_prefs) m_prefs = m_tree->registerPref();
    const long object = plan.chosen->attributeNumber();
    // The statistics were attached by splitPlanned, so what remains is to trim the null tail and
    // link the children.
    if (!plan.children.empty()) {
        for (KVIndNode* child : plan.children) {
            T_KVPtrList<_KVIndAttributeNode>& stats = child->m_attributeNodes;
            while (stats.getCount() > 0 && !stats[stats.getCount() - 1])
                stats.removeIndex(stats.getCount() - 1);
            m_children.add(child);
            if (newChildren) newChildren->add(child);
        }
        plan.children.clear();
        delete partition; // the branch sets and ranges now belong to the children
        plan.partition = nullptr;
        return 0;
    }
    T_KVPtrList<KVIndNode> made(16, 16);
    for (long i = 0; i < branches; ++i) {
        auto* child = new KVIndNode(this, partition, i);
        child->m_splittingAttribute = object;
        m_children.add(child);
        made.add(child);
        if (newChildren) newChildren->add(child);
    }
    KVDataBase* data = getData();
    int symbolic = data && data->attributeType(object) == 0;
    if (!plan.split)
        splitEach(m_attributeNodes, partition, m_exampleSetBC ? m_exampleSetBC->getCount() : 0,
                  true, plan.outs, true);
    attachSplit(plan.outs, partition, made, 0, object, symbolic);
    // The node has children now and its lists can be had again through wakeUp, so they are freed
    // to save memory.
    for (long j = 0; j < m_attributeNodes.getCount(); ++j)
        if (m_attributeNodes[j]) m_attributeNodes[j]->releaseLists();
    delete partition; // the branch sets and ranges now belong to the children
    plan.partition = nullptr;
    return 0;
}

// Splits every given object's statistics, leaving one list of branch results per object in outs,
// or null where there are no statistics. The results are raw pointers: the caller has to attach or
// delete each one.
void KVIndNode::splitEach(const T_KVPtrList<_KVIndAttributeNode>& stats, KVIndPartition* partition,
                          long records, bool wake, std::vector<std::unique_ptr<KVPtrList>>& outs,
                          bool release) {
    const long count = stats.getCount();
    KVIndWorkers* workers = workersOf(stats);
    outs.clear();
    outs.resize(static_cast<size_t>(count));
    auto split = [&](long j) {
        if (!stats[j]) return;
        outs[size_t(j)] = std::make_unique<KVPtrList>(16, 16);
        stats[j]->splitToChildren(partition, outs[size_t(j)].get());
        if (release) stats[j]->releaseLists();
    };
    // Threads are used only when there are at least two of them, two objects and enough records;
    // below that the objects are split one after the other. Each task writes its own slot of outs,
    // so they need no lock.
    if (workers && workers->getThreadCount() > 1 && count > 1 &&
        records >= workers->getParallelRecords()) {
        // Waking touches the father: done once here, before the tasks.
        if (wake && isAsleep()) wakeUp();
        // Each object on the same thread at every node: its children's lists reuse the memory
        // its father's lists gave back.
        workers->runPinned(count, split);
    } else if (workers) {
        // One after the other on this thread, the objects share the partition's branch map.
        KVIndSharedSplits shared(workers->scratch());
        for (long j = 0; j < count; ++j)
            split(j);
    } else {
        for (long j = 0; j < count; ++j)
            split(j);
    }
}

// Splits the statistics for children that may stand for only some of the branches; firstBranch is
// the branch of the first child.
void KVIndNode::splitStatistics(KVIndPartition* partition, const T_KVPtrList<KVIndNode>& children,
                                long firstBranch, long chosen, int markUsed) {
    std::vector<std::unique_ptr<KVPtrList>> outs;
    splitEach(m_attributeNodes, partition, m_exampleSetBC ? m_exampleSetBC->getCount() : 0, true,
              outs);
    attachSplit(outs, partition, children, firstBranch, chosen, markUsed);
}

// Hands each result to the child of its branch and deletes the rest. With 6 branches, 3 children
// and firstBranch 2, results 2 to 4 go to children 0 to 2, while 0, 1 and 5 are deleted.
void KVIndNode::attachSplit(std::vector<std::unique_ptr<KVPtrList>>& outs,
                            KVIndPartition* partition, const T_KVPtrList<KVIndNode>& children,
                            long firstBranch, long chosen, int markUsed) {
    const long branches = partition->getBranchCount();
    const long count = long(outs.size());
    for (long j = 0; j < count; ++j) {
        if (!outs[size_t(j)]) continue;
        KVPtrList& out = *outs[size_t(j)];
        for (long b = 0; b < out.getCount(); ++b) {
            auto* childStats = static_cast<_KVIndAttributeNode*>(out[b]);
            long childIndex = b - firstBranch;
            if (b < branches && childIndex >= 0 && childIndex < children.getCount()) {
                if (markUsed && j == chosen) childStats->setAlreadyUsed();
                children[childIndex]->attachAttributeNode(childStats);
            } else {
                delete childStats;
            }
        }
    }
}

namespace {
// Whether merging inserted into set, which holds no record yet, would give inserted's records,
// weights and groups as they are (a new root given its records): inserted then takes its place
// and the records are not copied.
bool mergeGivesInserted(const KVIndExampleSetByConcept& set,
                        const KVIndExampleSetByConcept& inserted) {
    // The group starts hold one entry more than there are groups, the last being the end of the
    // last group. Groups of 3 and 4 records give 0, 3, 7, and the 7 must equal the record count,
    // so that no record lies outside the groups.
    const KVIndExampleSet& theirs = *inserted.getExampleSet();
    const long groups = set.getGroupCount();
    const T_KVList<int32_t>& starts = *inserted.getGroupStarts();
    return set.getCount() == 0 && theirs.getCount() > 0 &&
           set.getGroupingObject() == inserted.getGroupingObject() &&
           inserted.getGroupCount() == groups && starts[0] == 0 &&
           starts[int32_t(groups)] == theirs.getCount() &&
           theirs.getEngineWeights() == set.getExampleSet()->getEngineWeights() &&
           (!theirs.hasWeights() || theirs.getWeights().getCount() == theirs.getCount());
}
} // namespace

// Merges the waiting records into this node and passes them one level down. The caller goes on
// with the nodes put in nextLevel, whose inserted statistics and sets are filled here.
int KVIndNode::insert(T_KVPtrList<KVIndNode>* nextLevel) {
    long target = getConcept();
    m_totalWeight = -1.0;
    clearDistributionCache();
    // The children are served first, because the inserted statistics are given away when they are
    // merged below and could not be split afterwards.
    if (m_children.getCount() > 0) {
        long object = m_children[0]->m_splittingAttribute;
        _KVIndAttributeNode* tested =
            object >= 0 && object < m_insertedNodes.getCount() ? m_insertedNodes[object] : nullptr;
        // The partition is built from the children's present ranges, so new records follow the
        // tests already in the tree and the split is not chosen anew.
        T_KVPtrList<_KVIndRange> ranges(16, 16);
        for (long i = 0; i < m_children.getCount(); ++i)
            ranges.add(m_children[i]->m_range);
        KVIndPartition* partition = tested ? tested->partitionFromRanges(&ranges) : nullptr;
        if (partition) {
            partition->distributeUnknowns(
                KVIndOpt::longOr(getIndPreferences(), KVIndOpt::unknownDistribution, 1));
            for (long i = 0; i < m_children.getCount() && i < partition->getBranchCount(); ++i) {
                delete m_children[i]->m_insertedSetBC;
                // The child takes over the branch set, which is why it is not deleted with the
                // partition.
                m_children[i]->insertExampleSetBC(partition->branchSets[i]);
            }
            std::vector<std::unique_ptr<KVPtrList>> outs;
            splitEach(m_insertedNodes, partition, m_insertedSetBC ? m_insertedSetBC->getCount() : 0,
                      false, outs);
            for (long j = 0; j < m_insertedNodes.getCount(); ++j) {
                if (!outs[size_t(j)]) continue;
                KVPtrList& out = *outs[size_t(j)];
                for (long b = 0; b < out.getCount(); ++b) {
                    auto* childStats = static_cast<_KVIndAttributeNode*>(out[b]);
                    if (b < m_children.getCount())
                        m_children[b]->insertAttributeNode(childStats);
                    else
                        delete childStats;
                }
            }
            // Sets of branches without a child have no owner. The ranges are left alone, since
            // they belong to the children.
            for (long b = m_children.getCount(); b < partition->getBranchCount(); ++b)
                delete partition->branchSets[b];
            delete partition;
        }
        // The children go on to the next level even when no partition could be made.
        for (long i = 0; i < m_children.getCount(); ++i)
            if (nextLevel) nextLevel->add(m_children[i]);
    }
    for (long j = 0; j < m_insertedNodes.getCount(); ++j) {
        _KVIndAttributeNode* inserted = m_insertedNodes[j];
        if (!inserted) continue;
        // Taken off the list before being handed on, so the node cannot delete it a second time.
        m_insertedNodes.replaceIndex(nullptr, j);
        _KVIndAttributeNode* own = getAttributeNode(j);
        if (own) {
            own->absorbNode(inserted);
        } else {
            attachAttributeNode(inserted);
        }
    }
    m_insertedNodes.clear();
    if (target >= 0) {
        rebuildExampleSetIfNeeded(target);
        // Both sets must be grouped by the same object before they are merged. The statistics used
        // for regrouping already include the inserted ones, thanks to the loop above.
        if (m_insertedSetBC && m_insertedSetBC->getGroupingObject() != target) {
            KVIndExampleSetByConcept* rebuilt = m_attributeNodes[target]->createExampleSetByConcept(
                *m_insertedSetBC->getExampleSet());
            if (rebuilt) {
                delete m_insertedSetBC;
                m_insertedSetBC = rebuilt;
            }
        }
    }
    if (m_insertedSetBC) {
        // The inserted set is either merged and deleted, or takes the place of the node's own set.
        // Both ways end with one owner and a null m_insertedSetBC.
        if (m_exampleSetBC && !mergeGivesInserted(*m_exampleSetBC, *m_insertedSetBC)) {
            m_exampleSetBC->merge(m_insertedSetBC, 1.0);
            delete m_insertedSetBC;
        } else {
            delete m_exampleSetBC;
            m_exampleSetBC = m_insertedSetBC;
        }
        m_insertedSetBC = nullptr;
    }
    // A node without children keeps its lists, which its own development would need next.
    if (m_children.getCount() > 0) fallAsleep();
    return 1;
}

// ---- sleep and wake

void KVIndNode::fallAsleep() {
    // Only the lists are released; the statistics objects stay in their slots.
    for (long j = 0; j < m_attributeNodes.getCount(); ++j)
        if (m_attributeNodes[j]) m_attributeNodes[j]->releaseLists();
}

int KVIndNode::isAsleep() const {
    // One object without lists is enough to count as asleep, since a split or evaluation goes over
    // all of them.
    for (long j = 0; j < m_attributeNodes.getCount(); ++j)
        if (m_attributeNodes[j] && m_attributeNodes[j]->hasNoLists()) return 1;
    return 0;
}

// Restores the lists. The root rebuilds them directly; any other node asks its father to split
// again, which first wakes the father if needed. With the father and grandfather asleep, the calls
// climb to the first awake ancestor or the root and the lists come back down.
void KVIndNode::wakeUp() {
    needRecords();
    if (!m_father) {
        for (long j = 0; j < m_attributeNodes.getCount(); ++j)
            if (m_attributeNodes[j]) m_attributeNodes[j]->rebuildLists();
        return;
    }
    if (isAsleep()) m_father->wakeUpChild(this);
}

// Repeats this node's split to give one child its lists back. The results for its siblings are
// thrown away, so waking them later repeats the work.
void KVIndNode::wakeUpChild(KVIndNode* child) {
    long pos = m_children.find(child);
    if (pos < 0) return;
    // Remembered so that an ancestor woken just for this goes back to sleep at the end and does
    // not keep its lists in memory.
    int wasAsleep = isAsleep();
    if (wasAsleep) wakeUp();
    _KVIndAttributeNode* tested = getAttributeNode(child->m_splittingAttribute);
    T_KVPtrList<_KVIndRange> ranges(16, 16);
    for (long i = 0; i < m_children.getCount(); ++i)
        ranges.add(m_children[i]->m_range);
    KVIndPartition* partition = tested ? tested->partitionFromRanges(&ranges) : nullptr;
    if (partition) {
        // Uses the same option as the development did, read through the node's own preference
        // entry, so that records with unknown values are shared out by the same mode.
        partition->distributeUnknowns(
            KVIndOpt::longOr(getIndPreferences(), KVIndOpt::unknownDistribution, 1));
        for (long j = 0; j < m_attributeNodes.getCount(); ++j) {
            _KVIndAttributeNode* stats = m_attributeNodes[j];
            if (!stats) continue;
            KVPtrList out(16, 16);
            stats->splitToChildren(partition, &out);
            _KVIndAttributeNode* target = child->getAttributeNode(j);
            // Only the lists move into the child's existing statistics. The donor object is left
            // in the results and deleted with the others below.
            if (pos < out.getCount() && target)
                target->takeLists(static_cast<_KVIndAttributeNode*>(out[pos]));
            for (long b = 0; b < out.getCount(); ++b)
                delete static_cast<_KVIndAttributeNode*>(out[b]);
        }
        // The children have their example sets already, so all the sets made here are surplus; the
        // ranges are the children's own and must stay.
        for (long b = 0; b < partition->getBranchCount(); ++b)
            delete partition->branchSets[b];
        delete partition;
    }
    if (wasAsleep) fallAsleep();
}
