/*
 * Keeps the state that all nodes of a tree share: the registry of building options, the records
 * still to be handed down, the cached root variance and the display colours. Records given to
 * setPendingRecords wait until a node calls needRecords, which passes them to the engine under the
 * options saved with them. Nodes point at registry entries and count their use, so an entry lives
 * until its last user releases it. For that reason teardown and assignment remove nodes before
 * entries, and assignment fills the registry before it copies nodes.
 */
#include "engine/KVIndTree.h"

#include "attributes/_KVIndAttributeData.h"
#include "data/KVDataBase.h"
#include "data/KVIndPreferences.h"
#include "data/KVMessageTables.h"
#include "data/KVTreePreferences.h"
#include "engine/KVIndExampleSetByConcept.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndOptionIds.h"
#include "engine/KVIndRegisteredPreferences.h"

namespace {
// The table is passed on as a bare pointer without a length, so the -1 entry must stay last.
const _KVErrMsg kTreeMessages[] = {
    {1, "An error occured while writing a tree to file."},
    {2, "An error occured while reading a tree from file."},
    {3, "An error occured while reading a tree from file:\ninvalid file version."},
    {4, "An error occured while reading a tree from file:\ninvalid file tag."},
    {5, "Grouping cannot be performed on the root node."},
    {6, "Cannot group because only nodes originating\nfrom the same node can be grouped."},
    {7, "Cannot group all nodes originating from the\nsame node together."},
    {8, "Cannot ungroup because the root node\ncannot be ungrouped."},
    {9, "Cannot ungroup because only nodes containing a symbolic\nobject can be ungrouped.\nYou "
        "may use "
        "'Expand Selection With...' and custom\nthresholds instead."},
    {10, "Unexpected error: invalid object to analyze."},
    {11, "Cannot group because grouped nodes would not form a continuous interval."},
    {12, "Unexpected error: invalid thresholds."},
    {-1, "\n"},
};
} // namespace

const _KVErrMsg* KVIndTree::_sArrayError = kTreeMessages;
// The registrar gets the address of the pointer, not of the table, so it still refers to the right
// place after setArrayErrors installs another table.
static KVMessageTableRegistrar s_treeTable("KVIndTree", &KVIndTree::_sArrayError);

const _KVErrMsg* KVIndTree::getArrayErrors() const {
    return _sArrayError;
}

static KVError* errorOf(KVDataBase* data, KVError* fallback) {
    return data ? data->getError() : fallback;
}

// Errors go to the data base's collector when there is a data base, otherwise to the given one.
// The given pointer is also kept as it came, so that copy can pass it on.
KVIndTree::KVIndTree(KVDataBase* data, KVIndMotor* engine, KVError* error,
                     KVTreePreferences* display)
    : KVIndNode(), KVFailer(errorOf(data, error)), m_data(data), m_motor(engine),
      m_registry(16, 16), m_display(display ? KVTreePreferences(*display) : KVTreePreferences()),
      m_keptError(error) {
    // The root is its own tree, so inherited node code reaches the registry and the pending
    // records the same way from the root as from any other node.
    m_tree = this;
}

void KVIndTree::setPendingRecords(std::shared_ptr<const T_KVList<int32_t>> records,
                                  const KVIndPreferences* options) {
    if (!records || !options) return;
    // The options are copied, so later changes to the engine's setup do not affect these records.
    // A second call replaces records still waiting.
    m_pending.reset(new PendingRecords{std::move(records), *options});
}

void KVIndTree::givePendingRecords() {
    // Taken first: passing the records down asks the nodes for records again.
    std::unique_ptr<PendingRecords> pending = std::move(m_pending);
    // With no engine the records are dropped, because they have already been moved out of
    // m_pending.
    if (!pending || !m_motor) return;
    KVIndPreferences* current = m_motor->getPreferences();
    // The engine works under the saved options only for this insertion. The local pending object
    // keeps them alive until the engine has its own setup back.
    m_motor->setPreferences(&pending->options);
    m_motor->insertExamples(this, *pending->records);
    m_motor->setPreferences(current);
}

void KVIndNode::needRecords() const {
    if (m_tree && m_tree->m_pending) m_tree->givePendingRecords();
}

// Children go while the registry entries they point to still exist, and each leaves the list
// before it is deleted. Clearing m_prefs then keeps the base destructor from seeing a deleted
// entry.
KVIndTree::~KVIndTree() {
    while (m_children.getCount() > 0) {
        KVIndNode* child = m_children.last();
        m_children.removeIndex(m_children.getCount() - 1);
        delete child;
    }
    m_prefs = nullptr;
    for (long i = 0; i < m_registry.getCount(); ++i)
        delete m_registry[i];
    m_registry.clear();
    m_remembered = nullptr;
}

KVIndTree* KVIndTree::copy() const {
    auto* tree = new KVIndTree(m_data, m_motor, m_keptError, &m_display);
    *tree = *this;
    return tree;
}

KVIndTree& KVIndTree::operator=(const KVIndTree& other) {
    if (this == &other) return *this;
    // This tree's content is replaced: the records it was to take no longer belong to it.
    m_pending.reset();
    // The source takes its waiting records first, so the node copy below sees them; m_pending
    // itself is not copied.
    other.needRecords();
    cut();
    // Copied nodes take the entry at their source's index: no entry of ours may come first.
    dropContent();
    m_data = other.m_data;
    m_motor = other.m_motor;
    m_error = other.m_error;
    m_treeName = other.m_treeName;
    m_remembered = nullptr;
    m_rememberedIndex = -1;
    m_display = other.m_display;
    // Entries are added in the source's order, so entry i here matches entry i there.
    for (long i = 0; i < other.m_registry.getCount(); ++i)
        m_registry.add(new KVIndRegisteredPreferences(*other.m_registry[i]));
    m_stream = other.m_stream;
    m_keptError = other.m_keptError;
    KVIndNode::operator=(other);
    return *this;
}

const KVIndPreferences* KVIndTree::registerPref() {
    const KVIndPreferences* current = m_motor ? m_motor->getPreferences() : nullptr;
    if (!current) return nullptr;
    // Nodes developed in a row with one setup skip the search: the first adds the entry with a
    // count of 1, and two more raise it to 3 here.
    if (m_remembered && *m_remembered == *current) {
        ++m_remembered->useCount;
        return m_remembered;
    }
    long index = findPrefIndex(current);
    if (index < 0) {
        m_registry.add(new KVIndRegisteredPreferences(*current));
        index = m_registry.getCount() - 1;
    }
    m_remembered = m_registry[index];
    m_rememberedIndex = index;
    ++m_remembered->useCount;
    return m_remembered;
}

// Used when reading, where a node record names its options by index. An index outside the
// registry, such as the -1 written for a node without options, gives null and counts nothing.
const KVIndPreferences* KVIndTree::registerPrefIndex(long index) {
    if (index < 0 || index >= m_registry.getCount()) return nullptr;
    ++m_registry[index]->useCount;
    return m_registry[index];
}

void KVIndTree::unregisterPref(const KVIndPreferences* options) {
    if (!options) return;
    // The node's own entry: an equal entry elsewhere (a read record may hold two) is not its.
    long index = -1;
    for (long i = 0; i < m_registry.getCount() && index < 0; ++i)
        if (m_registry[i] == options) index = i;
    if (index < 0) return;
    KVIndRegisteredPreferences* entry = m_registry[index];
    // A count of 3 drops to 2 and the entry stays; a count of 1 drops to 0 and the entry is
    // removed.
    if (entry->useCount-- > 1) return;
    m_registry.removeIndex(index);
    if (entry == m_remembered)
        m_remembered = nullptr;
    else if (index < m_rememberedIndex)
        --m_rememberedIndex;
    delete entry;
}

long KVIndTree::findPrefIndex(const KVIndPreferences* options) const {
    if (!options) return -1;
    // The entry itself first: equal setups share one entry, so this gives the same answer faster.
    for (long i = 0; i < m_registry.getCount(); ++i)
        if (m_registry[i] == options) return i;
    for (long i = 0; i < m_registry.getCount(); ++i)
        if (*m_registry[i] == *options) return i;
    return -1;
}

const KVIndPreferences* KVIndTree::findPref(long index) const {
    return index >= 0 && index < m_registry.getCount() ? m_registry[index] : nullptr;
}

long KVIndTree::getPrefUseCount(long index) const {
    return index >= 0 && index < m_registry.getCount() ? m_registry[index]->useCount : 0;
}

double KVIndTree::rootConceptVariance(double* weight) {
    needRecords();
    long target = KVIndOpt::longOr(getIndPreferences(), KVIndOpt::conceptId, -1);
    const KVIndExampleSetByConcept* set = m_exampleSetBC;
    long count = set ? set->getCount() : -1;
    // The cached figures hold while the set, its record count and the object to analyze are
    // unchanged. A missing set counts as -1 records, which keeps it apart from an empty one.
    if (set != m_varianceSet || count != m_varianceCount || target != m_varianceConcept) {
        m_variance = conceptVariance(set, &m_varianceWeight);
        m_varianceSet = set;
        m_varianceCount = count;
        m_varianceConcept = target;
    }
    *weight = m_varianceWeight;
    return m_variance;
}

namespace {
struct ValueQuery {
    T_KVPtrList<KVIndNode>* nodes;
    int32_t object;
    int32_t value;
    double threshold;
};
} // namespace

int KVIndTree::testValueDistribution(KVIndNode* node, void* user) {
    auto* query = static_cast<ValueQuery*>(user);
    // A node whose records weigh next to nothing has a share of 0.
    const double share = node->getValueDistribution(query->object, query->value, 2);
    // The comparison is strict, so a threshold of 0 leaves out nodes where the value does not
    // occur.
    if (share > query->threshold) query->nodes->add(node);
    return 0;
}

void KVIndTree::collectNodesWhereGoodValueDistribution(T_KVPtrList<KVIndNode>* nodes,
                                                       int32_t object, int32_t value,
                                                       double threshold) {
    if (!nodes) return;
    ValueQuery query{nodes, object, value, threshold};
    forEachNodeBefore(testValueDistribution, &query);
}

T_KVList<int32_t>* KVIndTree::barChartColors(int n) {
    T_KVList<int32_t>* stored = nullptr;
    // The list still belongs to the display options; the caller must not delete it.
    if (m_display.get(KVTreePreferences::kColorsBarChart, &stored) != 0 || !stored) return nullptr;
    CompleteBarChartColors(*stored, n);
    return stored;
}

// A list that already has n entries or more is left as it is, never shortened. With 3 colours, the
// last hidden, and n = 5, the mark leaves index 2 and is set on index 4. An empty list counts as
// hidden, so its new last colour gets the mark too.
void KVIndTree::CompleteBarChartColors(T_KVList<int32_t>& colors, int n) {
    if (n <= colors.getCount()) return;
    const int32_t count = colors.getCount();
    // The hidden mark of the last colour (the unknown value's) moves to the new last colour.
    const bool hidden = count == 0 || (uint32_t(colors[count - 1]) & KVBarChart::kHidden);
    if (count > 0) colors[count - 1] = int32_t(uint32_t(colors[count - 1]) & ~KVBarChart::kHidden);
    KVBarChart::CompleteColor(colors, n);
    if (hidden) colors[n - 1] = int32_t(uint32_t(colors[n - 1]) | KVBarChart::kHidden);
}
