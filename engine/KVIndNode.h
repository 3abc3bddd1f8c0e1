#pragma once

#include <memory>
#include <vector>

#include "graph/KVBarChart.h"
#include "graph/_KVNode.h"
#include "util/T_KVList.h"
#include "util/T_KVPtrList.h"
#include "util/cstr.h"

class _KVIndAttributeNode;
class KVPtrList;
class _KVIndRange;
class KVBinStream;
class KVDataBase;
class KVIndExampleSet;
class KVIndExampleSetByConcept;
class KVIndMotor;
class KVIndPreferences;
class KVIndTree;
class KVTreePreferences;
struct KVIndPartition;

class KVIndNode;
// Visitor of a tree walk; a nonzero result ends the walk (forEachNodeAfter: below 0 skips the
// subtree).
typedef int (*KVIndNodeProc)(KVIndNode* node, void* user);

// A node of a decision tree: its records grouped by class, one statistics per object, the test
// that leads to it, its children and the building options it was developed with.
// Statistics keep the address of the node's record-set cell, so a node is never copied by
// value; operator= is the deep copy of a subtree into a freshly made node.
class KVIndNode : public _KVNode {
public:
    KVIndNode();
    KVIndNode(KVIndNode* father, KVIndPartition* partition, long branch);
    KVIndNode(const KVIndNode&) = delete;
    KVIndNode& operator=(const KVIndNode& other);
    ~KVIndNode() override;

    // The drawing's view: only children with records are shown.
    int32_t _getChildrenCount() const override;
    _KVNode* _getChild(int32_t i) const override;
    int32_t _getBkgColor() override;
    KVBarChart* _getBarChart() override { return &m_barChart; }

    KVIndNode* getChild(int32_t i) const { return static_cast<KVIndNode*>(_getChild(i)); }
    int hasExamples() const;
    long getTrueChildrenCount() const { return m_children.getCount(); }
    KVIndNode* getTrueChild(long i) const { return m_children[i]; }
    const T_KVPtrList<KVIndNode>& getChildren() const { return m_children; }
    int isLeaf() const { return m_children.getCount() == 0 ? 1 : 0; }
    int isRoot() const { return m_father ? 0 : 1; }
    KVIndNode* getFather() const { return m_father; }
    void forgetChild(KVIndNode* child);
    void adjustDepth();
    int forEachNodeBefore(KVIndNodeProc proc, void* user);
    int forEachNodeAfter(KVIndNodeProc proc, void* user);

    // Options and context.
    const KVIndPreferences* getIndPreferences() const;
    const KVIndPreferences* getRegisteredPreferences() const { return m_prefs; }
    // The object to analyze; -1 (reported to the tree's collector) when it is missing or invalid.
    long getConcept() const;
    KVTreePreferences* getTreePreferences() const;
    KVDataBase* getData() const;
    KVIndMotor* getMotor() const;
    KVIndTree* getRoot() const { return m_tree; }
    unsigned long getDepth() const { return m_depth; }
    _KVIndRange* getRange() const { return m_range; }
    long getSplittingAttribute() const { return m_splittingAttribute; }
    void setSplittingAttribute(long object) { m_splittingAttribute = object; }
    long getNextSplittingAttribute() const;
    long getLeafReason() const { return m_leafReason; }
    void setLeafReason(long reason) { m_leafReason = reason; }
    void setForcedAttributes(const T_KVList<int32_t>* list);
    const T_KVList<int32_t>& getForcedAttributes() const { return m_forced; }
    const T_KVList<int32_t>& getSortedAttributes() const { return m_forced; }
    long getForcedAttribute() const;
    KVIndExampleSet* getExampleSet() const;
    KVIndExampleSetByConcept* getExampleSetByConcept() const;
    void setExampleSetByConcept(KVIndExampleSetByConcept* set) { m_exampleSetBC = set; }
    void setColor(int32_t color) { m_color = color; }
    cstr GetName() const { return m_name; }
    void SetName(const cstr& name) { m_name = name; }
    // Number of records, or their total weight when weighted.
    double getNumberOfExamples(int weighted) const;

    // Records and statistics.
    long getNumberAttributeNode() const { return m_attributeNodes.getCount(); }
    _KVIndAttributeNode* getAttributeNode(long object) const;
    void attachAttributeNode(_KVIndAttributeNode* node);
    void insertAttributeNode(_KVIndAttributeNode* node);
    KVIndExampleSetByConcept* createExampleSetBC(const KVIndExampleSet& records);
    KVIndExampleSetByConcept* createExampleSetBCfromInsert(const KVIndExampleSet& records);
    void insertExampleSetBC(KVIndExampleSetByConcept* set) { m_insertedSetBC = set; }
    void makeLeaf(long reason);
    void evalDiscriminatingPower(long object);
    // Wakes the node and groups its records by the object to analyze, as the first
    // evalDiscriminatingPower would, so that the objects can then be evaluated on several threads
    // at once. Answers the object to analyze, or -1 (nothing done, nothing reported) when there is
    // none.
    long prepareEvaluation();
    // Whether the object to analyze is target and the records are grouped by it, so that
    // getBestAttribute evaluates as on a prepared node. Reports nothing, changes nothing.
    bool groupedBy(long target) const;
    // Whether develop(oneLevel) would evaluate objects here (a prepared node): it has records
    // of more than one class and is forced, or no stop test holds.
    bool developEvaluates(int oneLevel, long target);
    // justEvaluated: every object was evaluated on the node as it is now, so that one found not
    // significant would be found so again and need not be evaluated once more.
    long getBestAttribute(bool justEvaluated = false);
    int develop(int oneLevel, T_KVPtrList<KVIndNode>* newChildren, bool justEvaluated = false);
    // develop in three steps, so that the objects of many nodes can be split at once between the
    // first and the last: the plan (the choice and the partition, or why the node stays a leaf)
    // reads and changes only the node and its statistics; splitPlanned splits one object's
    // statistics by the partition and releases that object's lists (tasks on distinct objects
    // or nodes may run at once); finishDevelop makes the children, or the leaf, as develop does.
    struct DevelopPlan {
        bool leaf = false;
        int result = 0; // develop's answer for a leaf
        long reason = 0;
        long forced = -1;
        _KVIndAttributeNode* chosen = nullptr;
        KVIndPartition* partition = nullptr;
        bool split = false; // every object is split: into children, else into outs
        std::vector<std::unique_ptr<KVPtrList>> outs;
        // Made by makePlannedChildren: the split attaches each object's statistics to them;
        // finishDevelop makes them this node's children.
        std::vector<KVIndNode*> children;
    };
    DevelopPlan planDevelop(int oneLevel, bool justEvaluated);
    // The children of a planned split, made before the objects are split so that each split
    // hands its branch statistics to them at once; not yet this node's children.
    void makePlannedChildren(DevelopPlan& plan);
    void splitPlanned(DevelopPlan& plan, long object);
    // Undoes a plan that will not be carried out: its partition and what it holds are deleted.
    void discardPlan(DevelopPlan& plan);
    int finishDevelop(DevelopPlan& plan, T_KVPtrList<KVIndNode>* newChildren);
    int insert(T_KVPtrList<KVIndNode>* nextLevel);

    // Sleep and wake: developed nodes release their statistics' sorted lists.
    void fallAsleep();
    int isAsleep() const;
    void wakeUp();
    void wakeUpChild(KVIndNode* child);

    // Editing and pre-pruning.
    int cut();
    int developWithThreshold(long object, const T_KVList<double>& thresholds);
    int ungroupTests();
    int regroupTests(T_KVPtrList<KVIndNode>* siblings);
    void gatherNodes2Levels();
    static int cmpOrdRanges(const void* a, const void* b);
    int stopTestsBefore();
    int stopTestsAfter(KVIndPartition* partition);

    // Texts, label, bar chart and distributions.
    struct s_collectStats {
        long maxDepth = 0;
        long leaves = 0;
        long nodes = 0;
    };
    int _calcLabel(void* user, char** label) override;
    void _calcBarChart(void* user) override;
    int getInfo(cstr* text);
    int getTestString(cstr* text) const;
    int getTestStringSql(cstr* text) const;
    void getTestPath(cstr* text);
    void getPossibleAttributesList(T_KVList<int32_t>* objects, T_KVList<double>* powers);
    int getAttributeDistribution(long object, T_KVList<double>* out, long mode);
    double getValueDistribution(long object, long value, long mode);
    void getExampleList(T_KVList<int32_t>* out) const;
    void updateStats(s_collectStats* stats) const;
    static int collectStats(KVIndNode* node, void* user);
    // Forgets the cached distributions (the node's records changed).
    void clearDistributionCache();

    // Node record of the tree record: this node and its whole subtree.
    int writeNode(KVBinStream* stream);
    int readNode(KVBinStream* stream);

    // A tree given its records for later (KVIndMotor::insertExamplesLater) takes them here, the
    // first time one of its nodes is asked for records, statistics or anything made of them.
    void needRecords() const;

protected:
    void initNode();
    void ungatherNonOrderedNodes(KVIndNode* child);
    void gatherOrderedBrothers(T_KVPtrList<KVIndNode>* sorted);
    void gatherNonOrderedNodes(T_KVPtrList<KVIndNode>* siblings);
    // Reports code through the tree's message table and returns it.
    int treeError(int code) const;
    // Weighted variance of a numeric object to analyze over a record set (known values only).
    double conceptVariance(const KVIndExampleSetByConcept* set, double* weight) const;

    long m_splittingAttribute = -1;
    _KVIndRange* m_range = nullptr;
    KVIndTree* m_tree = nullptr;
    const KVIndPreferences* m_prefs = nullptr;
    KVIndNode* m_father = nullptr;
    unsigned long m_depth = 0;
    long m_leafReason = 0;
    T_KVPtrList<KVIndNode> m_children;
    int32_t m_color = int32_t(0xFF000000u);
    KVBarChart m_barChart{0, 0, 0, 20, 50};
    KVIndExampleSetByConcept* m_exampleSetBC = nullptr;
    T_KVList<int32_t> m_forced;
    T_KVPtrList<_KVIndAttributeNode> m_attributeNodes;
    cstr m_name;
    T_KVPtrList<_KVIndAttributeNode> m_insertedNodes;
    KVIndExampleSetByConcept* m_insertedSetBC = nullptr;
    mutable double m_totalWeight = -1.0;
    struct DistributionCache {
        long object = -1;
        T_KVList<double> values{0, 16};
        long mode = -1;
        // The record set it was computed from: regrouping replaces a node's records too.
        const void* set = nullptr;
        long count = -1;
    };
    DistributionCache m_distCache[2];

private:
    int _calcLabelConcept(cstr* text);
    int _calcLabelExamples(cstr* text);
    int _calcLabelPath(cstr* text);
    int _calcLabelPower(cstr* text, long type);
    int _calcLabelTest(cstr* text);
    int _calcLabelStat(cstr* text);
    int _calcLabelAttributeDistribution(cstr* text, long object);
    int _calcLabelDepth(cstr* text);
    // Object numbers ranked by status, then power; statuses alongside.
    void rankAttributes(T_KVList<int32_t>* order, T_KVList<int32_t>* statuses,
                        T_KVList<double>* powers);
    // One node record without its children; *children is the stored child count.
    int readNodeHeader(KVBinStream* stream, int32_t* children, long long* room);
    int writeNodeHeader(KVBinStream* stream);
    int makeReadChildren(int32_t count);

    void rebuildExampleSetIfNeeded(long target);
    void mergeSiblings(T_KVPtrList<KVIndNode>* siblings, int ordered);
    void splitStatistics(KVIndPartition* partition, const T_KVPtrList<KVIndNode>& children,
                         long firstBranch, long chosen, int markUsed);
    // Each object's statistics split by the partition into outs (one list of branch statistics
    // per object), on the engine's threads when the node is big enough to pay for waking them.
    // release: each object's lists are released once split (the node is being developed).
    void splitEach(const T_KVPtrList<_KVIndAttributeNode>& stats, KVIndPartition* partition,
                   long records, bool wake, std::vector<std::unique_ptr<KVPtrList>>& outs,
                   bool release = false);
    // Child i (of branch firstBranch + i) takes branch statistics from outs; the others are
    // deleted.
    void attachSplit(std::vector<std::unique_ptr<KVPtrList>>& outs, KVIndPartition* partition,
                     const T_KVPtrList<KVIndNode>& children, long firstBranch, long chosen,
                     int markUsed);
    void deleteAttributeNodes();
    // The statistics of object, without asking for the tree's records.
    _KVIndAttributeNode* statisticsOf(long object) const;
};
