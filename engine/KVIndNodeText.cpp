// What a tree node says about itself: its label, bar chart, information text, tests and
// distributions.
#include "engine/KVIndNode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "attributes/KVIndAttributeOptions.h"
#include "attributes/_KVIndAttributeNode.h"
#include "data/KVDataBase.h"
#include "data/KVMessageTables.h"
#include "data/KVTreePreferences.h"
#include "engine/KVIndExampleSetByConcept.h"
#include "engine/KVIndOptionIds.h"
#include "engine/KVIndTree.h"
#include "util/KVText.h"

namespace {
using TP = KVTreePreferences;
// Status given to the concept itself and to attributes without statistics. Being a large number,
// it sorts them behind lower statuses, and the switches below handle it in their default case.
constexpr int32_t kNoStatistics = 1000;

// Missing preferences read like a failed option, so callers need only one fallback path.
int readOption(const KVTreePreferences* prefs, int id, int32_t* value) {
    return prefs ? prefs->get(id, value) : 1;
}

// A whole part as the texts show it: truncated toward zero.
long long wholePart(double x) {
    // NaN and infinities give 0, because converting them to an integer is undefined. 3.9 gives 3
    // and -3.9 gives -3.
    return std::isfinite(x) ? (long long)std::trunc(x) : 0;
}

// Three decimals, padded on the left to six characters so that short numbers line up: 0.5 becomes
// " 0.500". to_chars ignores the locale, so the separator is a point everywhere.
std::string fixed3(double x) {
    char buf[64];
    // One byte is held back because to_chars writes no terminator; the next statement adds it.
    auto r = std::to_chars(buf, buf + sizeof buf - 1, x, std::chars_format::fixed, 3);
    *r.ptr = 0;
    std::string s(buf);
    if (s.size() < 6) s.insert(0, 6 - s.size(), ' ');
    return s;
}
} // namespace

// Marks each slot as empty. Call it when the statistics may have changed while the example set
// kept its address and count, since the cache key cannot see such a change.
void KVIndNode::clearDistributionCache() {
    for (DistributionCache& c : m_distCache) {
        c.object = -1;
        c.mode = -1;
        c.values.clear();
        c.set = nullptr;
        c.count = -1;
    }
}

// ---- distributions and records

int KVIndNode::getAttributeDistribution(long object, T_KVList<double>* out, long mode) {
    // Gives an attribute's distribution in this node, from a small cache when it can. Mode 2 means
    // the mode chosen in the preferences, or 1 when that cannot be read. It answers -1, leaving
    // out untouched, when the attribute has no statistics here.
    needRecords();
    if (!out) return -1;
    if (mode == 2) {
        int32_t m = 1;
        if (readOption(getTreePreferences(), TP::kShowAttributesDistributionMode, &m) == 0)
            mode = m;
        else
            mode = 1;
    }
    // The record count is part of the key, so a set that gained or lost records at the same
    // address is computed again. -1 stands for no set.
    const long count = m_exampleSetBC ? m_exampleSetBC->getCount() : -1;
    for (const DistributionCache& c : m_distCache)
        if (c.object == object && c.mode == mode && c.set == m_exampleSetBC && c.count == count) {
            *out = c.values;
            return 0;
        }
    _KVIndAttributeNode* stats = getAttributeNode(object);
    if (!stats) return -1;
    T_KVList<double> d(16, 16);
    stats->computeDistribution(&d, int(mode));
    // The newest result goes to slot 0 and the previous one moves to slot 1, so switching between
    // two attributes computes each once. The mode stored is the resolved one, which lets a mode 2
    // request reuse a result asked for directly.
    m_distCache[1] = m_distCache[0];
    m_distCache[0].object = object;
    m_distCache[0].values = d;
    m_distCache[0].mode = mode;
    m_distCache[0].set = m_exampleSetBC;
    m_distCache[0].count = count;
    *out = d;
    return 0;
}

// Share of one entry in the whole distribution: for counts 3 and 1, entry 1 gives 0.25. The sum
// runs over all entries, whatever they stand for.
double KVIndNode::getValueDistribution(long object, long value, long mode) {
    needRecords();
    T_KVList<double> d(16, 16);
    if (getAttributeDistribution(object, &d, mode) != 0) return 0.0;
    double sum = 0.0;
    for (int32_t i = 0; i < d.getCount(); ++i)
        sum += d[i];
    // A total near zero would make the division meaningless, and an index outside the distribution
    // has no share; both give 0.
    if (sum < 0.0001 || value < 0 || value >= d.getCount()) return 0.0;
    return d[int32_t(value)] / sum;
}

// Translates the node's internal record indexes into the record numbers held by the concept's
// statistics, and appends them to out without clearing it. Without a set or a concept with
// statistics, nothing is added.
void KVIndNode::getExampleList(T_KVList<int32_t>* out) const {
    needRecords();
    const KVIndExampleSet* set = getExampleSet();
    const long target = KVIndOpt::longOr(getIndPreferences(), KVIndOpt::conceptId, -1);
    const _KVIndAttributeNode* stats = getAttributeNode(target);
    const T_KVList<int32_t>* numbers = stats ? stats->getRecordNumbers() : nullptr;
    if (!out || !set || !numbers) return;
    const int32_t* rec = set->getRecords().getList();
    // Indexes outside the number table are skipped, so the list can be shorter than the set.
    for (long i = 0; i < set->getCount(); ++i)
        if (rec[i] >= 0 && rec[i] < numbers->getCount()) out->push((*numbers)[rec[i]]);
}

// ---- tests

int KVIndNode::getTestString(cstr* text) const {
    // The test that leads to a node belongs to its father's split, so the wording comes from the
    // father's statistics and this node's range. The root has no test and answers 1; missing
    // statistics still answer 0, with nothing written.
    if (!m_father) return 1;
    _KVIndAttributeNode* tested = m_father->getAttributeNode(m_splittingAttribute);
    if (tested && text) tested->writeTest(text, m_range);
    return 0;
}

int KVIndNode::getTestStringSql(cstr* text) const {
    if (!m_father) return 1;
    _KVIndAttributeNode* tested = m_father->getAttributeNode(m_splittingAttribute);
    if (tested && text) tested->writeTestSql(text, m_range);
    return 0;
}

// Writes the tests from the root down to this node. The climb collects nodes from the bottom up,
// so the list is read backwards, and the joining text comes before every test but the first. The
// root writes nothing.
void KVIndNode::getTestPath(cstr* text) {
    if (!text) return;
    std::vector<const KVIndNode*> path;
    for (const KVIndNode* n = this; n && n->m_father; n = n->m_father)
        path.push_back(n);
    for (size_t k = path.size(); k-- > 0;) {
        if (k + 1 < path.size()) *text << " \r\nAND (";
        path[k]->getTestStringSql(text);
    }
}

// ---- ranking of objects

void KVIndNode::rankAttributes(T_KVList<int32_t>* order, T_KVList<int32_t>* statuses,
                               T_KVList<double>* powers) {
    // On a leaf the stored powers are dropped so that getPower works them out anew; a node already
    // split keeps the ones it has.
    if (isLeaf())
        for (long i = 0; i < m_attributeNodes.getCount(); ++i)
            if (m_attributeNodes[i]) m_attributeNodes[i]->resetPower();
    KVDataBase* data = getData();
    // The statistics list and the database may differ in length, so the longer one sets the size
    // and attributes missing from either still get a rank.
    const long n = std::max<long>(m_attributeNodes.getCount(), data ? data->getAttCount() : 0);
    const long target = KVIndOpt::longOr(getIndPreferences(), KVIndOpt::conceptId, -1);
    _KVIndAttributeNode* conceptStats = getAttributeNode(target);
    std::vector<int32_t> status(static_cast<size_t>(n), kNoStatistics);
    std::vector<double> power(static_cast<size_t>(n), 0.0);
    for (long i = 0; i < n; ++i) {
        _KVIndAttributeNode* stats = getAttributeNode(i);
        if (i == target || !stats) continue;
        status[size_t(i)] = stats->getPower(&power[size_t(i)], 1, conceptStats);
    }
    std::vector<int32_t> ids(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i)
        ids[size_t(i)] = int32_t(i);
    // Puts lower statuses first and, within status 0, higher powers first. Statuses 2, 0, 0 with
    // powers 0, 0.3, 0.8 give the order 2, 1, 0. Each comparison reads ids again, because a swap
    // changes the entry at i while j moves on.
    for (long i = 0; i < n; ++i)
        for (long j = i + 1; j < n; ++j) {
            const int32_t a = ids[size_t(i)], b = ids[size_t(j)];
            if (status[size_t(b)] < status[size_t(a)] ||
                (status[size_t(a)] == 0 && status[size_t(b)] == 0 &&
                 power[size_t(b)] > power[size_t(a)]))
                std::swap(ids[size_t(i)], ids[size_t(j)]);
        }
    // The three lists are filled in step, so entry k of each speaks of the same attribute. The
    // concept is in them too, with kNoStatistics.
    for (int32_t id : ids) {
        order->push(id);
        statuses->push(status[size_t(id)]);
        powers->push(power[size_t(id)]);
    }
}

// Either list may be null. Attributes that have no power keep their place with a negative mark, so
// entry k of powers always belongs to entry k of objects.
void KVIndNode::getPossibleAttributesList(T_KVList<int32_t>* objects, T_KVList<double>* powers) {
    needRecords();
    T_KVList<int32_t> order(16, 16), statuses(16, 16);
    T_KVList<double> values(16, 16);
    rankAttributes(&order, &statuses, &values);
    for (int32_t k = 0; k < order.getCount(); ++k) {
        if (objects) objects->push(order[k]);
        if (!powers) continue;
        // Only status 0 carries a real power. Statuses 2, 7, 8 and 11 become -2 and the rest, the
        // concept included, -1, so callers must test for a negative value before using the number.
        switch (statuses[k]) {
        case 0:
            powers->push(values[k]);
            break;
        case 2:
        case 7:
        case 8:
        case 11:
            powers->push(-2.0);
            break;
        default:
            powers->push(-1.0);
        }
    }
}

int KVIndNode::_calcLabelPower(cstr* text, long) {
    T_KVList<int32_t> order(16, 16), statuses(16, 16);
    T_KVList<double> values(16, 16);
    rankAttributes(&order, &statuses, &values);
    KVDataBase* data = getData();
    const long target = KVIndOpt::longOr(getIndPreferences(), KVIndOpt::conceptId, -1);
    auto nameOf = [&](long i) {
        cstr name;
        if (data && data->validAttribute(int32_t(i))) data->attributeName(int32_t(i), name, 0);
        return name;
    };
    // The longest name sets the column, so every name is padded to the same width. The concept is
    // left out because it gets no line.
    int width = 0;
    for (int32_t k = 0; k < order.getCount(); ++k)
        if (order[k] != target) width = std::max(width, nameOf(order[k]).len());
    *text << gIndText[3] << " \n";
    for (int32_t k = 0; k < order.getCount(); ++k) {
        const long i = order[k];
        _KVIndAttributeNode* stats = getAttributeNode(i);
        if (i == target || !stats) continue;
        const cstr name = nameOf(i);
        *text << "  " << name << gIndText[4]
              << std::string(size_t(std::max(0, width - name.len())), ' ').c_str();
        switch (statuses[k]) {
        case 0:
            *text << fixed3(values[k]).c_str();
            break;
        case 2:
            *text << " " << gIndText[7];
            break;
        case 3:
            *text << " " << gIndText[6];
            break;
        case 7:
            *text << " " << gIndText[11];
            break;
        case 8:
            *text << " " << gIndText[28];
            break;
        case 11:
            *text << " " << gIndText[31];
            break;
        default:
            *text << " " << gIndText[12];
        }
        // Marks the attribute imposed on this node; the count is tested first since entry 0 does
        // not exist in an empty list.
        if (m_forced.getCount() > 0 && m_forced[0] == i) *text << gIndText[13];
        if (stats->isAlreadyUsed()) *text << " (" << gIndText[5] << ")";
        *text << "\n";
    }
    return 0;
}

// ---- label parts

int KVIndNode::_calcLabelDepth(cstr* text) {
    *text << (unsigned long)m_depth;
    return 0;
}

int KVIndNode::_calcLabelConcept(cstr* text) {
    KVDataBase* data = getData();
    const long target = KVIndOpt::longOr(getIndPreferences(), KVIndOpt::conceptId, -1);
    if (data && data->validAttribute(int32_t(target))) {
        cstr name;
        data->attributeName(int32_t(target), name, 0);
        *text << name;
    }
    return 0;
}

// The root writes nothing at all, not even the line end, so its label does not start with an empty
// line.
int KVIndNode::_calcLabelTest(cstr* text) {
    if (!m_father) return 0;
    getTestString(text);
    *text << "\n";
    return 0;
}

// Writes the node's record count and, below the root, how many of those records have no known
// value for the tested attribute. The count comes from that attribute's distribution so that known
// and unknown can be told apart; the root has no tested attribute and shows its plain count.
int KVIndNode::_calcLabelExamples(cstr* text) {
    long long n = wholePart(getNumberOfExamples(0));
    long long u = 0;
    if (m_father) {
        const long object = m_splittingAttribute;
        const int32_t flag =
            KVIndAttributeOptions::unknownIsValue(m_father->getIndPreferences(), object);
        KVDataBase* data = getData();
        T_KVList<double> d(16, 16);
        // Without the tested object's distribution the node's own count stands.
        if (data && data->validAttribute(int32_t(object)) &&
            getAttributeDistribution(object, &d, 1) == 0 && d.getCount() >= 2) {
            // For types 2 and up entry 0 holds the known weight and entry 1 the unknown. Each is
            // truncated before adding, so 1.6 and 1.6 with unknown taken as a value show 2, not 3.
            if (data->attributeType(int32_t(object)) >= 2) {
                n = wholePart(d[0]) + (flag ? wholePart(d[1]) : 0);
                u = wholePart(d[1]);
            } else {
                // For types 0 and 1 the last entry is the unknown one and those before it are
                // values. With 4, 3, 2 the node shows 7 and 2 unknown, or 9 when unknown counts as
                // a value. Here the sum is made before truncation.
                double s = 0.0;
                for (int32_t i = 0; i + 1 < d.getCount(); ++i)
                    s += d[i];
                const double last = d[d.getCount() - 1];
                n = wholePart(flag ? s + last : s);
                u = wholePart(last);
            }
        }
        *text << n << (n > 1 ? gIndText[26] : gIndText[27]);
        // When unknown counts as a value, those records are already in n, so showing them again
        // would count them twice.
        if (!flag && u > 0) *text << " (+" << u << gIndText[46] << ")";
        *text << "\n";
        return 0;
    }
    *text << n << (n > 1 ? gIndText[26] : gIndText[27]) << "\n";
    return 0;
}

// Same climb as getTestPath, in the wording for readers. Index 0 is this node, so the comma
// follows every test but the last.
int KVIndNode::_calcLabelPath(cstr* text) {
    std::vector<const KVIndNode*> path;
    for (const KVIndNode* n = this; n && n->m_father; n = n->m_father)
        path.push_back(n);
    for (size_t k = path.size(); k-- > 0;) {
        path[k]->getTestString(text);
        if (k > 0) *text << ", ";
    }
    return 0;
}

// Adds one node to the running figures. A node is a leaf here when it has no children.
void KVIndNode::updateStats(s_collectStats* stats) const {
    if (!stats) return;
    if (long(m_depth) > stats->maxDepth) stats->maxDepth = long(m_depth);
    if (m_children.getCount() == 0) ++stats->leaves;
    ++stats->nodes;
}

int KVIndNode::collectStats(KVIndNode* node, void* user) {
    node->updateStats(static_cast<s_collectStats*>(user));
    return 0;
}

// The figures cover the whole tree whichever node is asked; a node without a tree reports on its
// own subtree. updateStats is called for each node through the static collectStats, with stats
// passed as the untyped pointer.
int KVIndNode::_calcLabelStat(cstr* text) {
    s_collectStats stats;
    KVIndNode* root = m_tree ? static_cast<KVIndNode*>(m_tree) : this;
    root->forEachNodeBefore(collectStats, &stats);
    *text << gIndText[32] << gIndText[33] << stats.maxDepth << "\n"
          << gIndText[34] << stats.nodes << "\n"
          << gIndText[35] << stats.leaves << "\n";
    return 0;
}

// An attribute without statistics writes a replacement text and answers 1. Callers in _calcLabel
// add a further text on any nonzero answer.
int KVIndNode::_calcLabelAttributeDistribution(cstr* text, long object) {
    if (_KVIndAttributeNode* stats = getAttributeNode(object))
        return stats->writeDistribution(text);
    *text << gIndText[17];
    return 1;
}

// ---- the label, the chart and the information text

int KVIndNode::_calcLabel(void*, char** label) {
    // Builds the label from the parts the preferences switch on, in a fixed order. On success it
    // answers 1 and *label receives a duplicate of the text, two spaces when no part wrote
    // anything; on 0 *label is left alone.
    needRecords();
    const KVTreePreferences* prefs = getTreePreferences();
    if (!label || !prefs) return 0;
    // A failed read stores nothing and answers 0: the caller must not take a label.
    int32_t v = 0;
    cstr text;
    if (prefs->get(TP::kShowId, &v)) return 0;
    if (v && m_name.len() > 0) text << m_name << "\n";
    if (prefs->get(TP::kShowTest, &v)) return 0;
    if (v) _calcLabelTest(&text);
    if (prefs->get(TP::kShowExamples, &v)) return 0;
    if (v) _calcLabelExamples(&text);
    // Tabs become spaces in the name, test and count only. The distributions are added afterwards,
    // so any tabs they contain stay.
    std::string lines(text.c());
    std::replace(lines.begin(), lines.end(), '\t', ' ');
    text = lines.c_str();
    int32_t onlyInLeaf = 0;
    if (prefs->get(TP::kShowAttributesOnlyInLeaf, &onlyInLeaf)) return 0;
    // Governs the concept's distribution and those of the chosen attributes alike: with the option
    // on, inner nodes show neither.
    const bool distributions = !onlyInLeaf || isLeaf();
    if (prefs->get(TP::kShowConceptDistribution, &v)) return 0;
    if (v && distributions) {
        const long target = KVIndOpt::longOr(getIndPreferences(), KVIndOpt::conceptId, -1);
        if (_calcLabelAttributeDistribution(&text, target) != 0) text << gIndText[18];
    }
    if (prefs->get(TP::kShowAttributesDistribution, &v)) return 0;
    if (v && distributions) {
        T_KVList<int32_t>* shown = nullptr;
        if (prefs->get(TP::kAttributesToShow, &shown) || !shown) return 0;
        KVDataBase* data = getData();
        for (int32_t k = 0; k < shown->getCount(); ++k) {
            const long j = (*shown)[k];
            // A chosen attribute without statistics in this node is passed over, heading included,
            // so the label does not carry an empty section.
            if (!getAttributeNode(j) || !data) continue;
            cstr name;
            data->attributeName(int32_t(j), name, 0);
            text << name << " :\n";
            if (_calcLabelAttributeDistribution(&text, j) != 0) text << gIndText[18];
        }
    }
    *label = text.len() > 0 ? text.dup() : cstr("  ").dup();
    return 1;
}

// Refills the node's chart from the preferences. The old values are cleared first, so each early
// return leaves a chart without stale bars. The vertical part shows the children's sizes, the
// ordinary part the distribution of one attribute.
void KVIndNode::_calcBarChart(void*) {
    needRecords();
    m_barChart.ClearValues();
    const KVTreePreferences* prefs = getTreePreferences();
    if (!prefs) return;
    int32_t vertical = 0, browserVertical = 0;
    if (prefs->get(TP::kShowVerticalChart, &vertical) ||
        prefs->get(TP::kShowBrowserVertical, &browserVertical))
        return;
    int32_t style = 0;
    if (vertical || browserVertical) {
        for (long i = 0; i < m_children.getCount(); ++i)
            m_barChart.AddValueVert(m_children[i]->getNumberOfExamples(1));
        // These flags are set only when there are children to draw, so a leaf keeps style 0 at
        // this point.
        if (m_children.getCount() > 0) style = (vertical ? 0x40 : 0) | (browserVertical ? 0x20 : 0);
    }
    // The style is stored now because the returns below may end the method; it is stored again
    // once the other flags are known.
    m_barChart.SetStyle(style);
    int32_t nodeChart = 0, chartType = 0, bars = 0, box = 0;
    if (prefs->get(TP::kShowNodeChart, &nodeChart) || prefs->get(TP::kBrowserChartType, &chartType))
        return;
    if (!nodeChart && !chartType) return;
    // Adding works like setting a bit here, since only 0x40 and 0x20 can be present. A split node
    // with the vertical chart, the node chart and bars ends with 0x40 + 1 + 2 = 0x43, before the
    // chart type is joined in.
    if (nodeChart) style += 1;
    if (prefs->get(TP::kShowBarChart, &bars)) return;
    if (bars)
        style += 2;
    else if (prefs->get(TP::kShowColorsBox, &box))
        return;
    if (chartType) style |= chartType;
    m_barChart.SetStyle(style);
    int32_t object = -1, onlyInLeaf = 0;
    if (prefs->get(TP::kAttributeBarChart, &object) || object < 0) return;
    KVDataBase* data = getData();
    // Only types 0 and 1 have one entry per value; for the others the distribution holds totals,
    // not bars.
    if (!data || !data->validAttribute(object) || data->attributeType(object) > 1 ||
        !getAttributeNode(object))
        return;
    if (prefs->get(TP::kShowAttributesOnlyInLeaf, &onlyInLeaf) || (onlyInLeaf && !isLeaf())) return;
    T_KVList<double> d(16, 16);
    if (getAttributeDistribution(object, &d, 2) != 0) return;
    // The palette is asked for by the number of entries and must be in place before the values are
    // added.
    T_KVList<int32_t>* colors = m_tree ? m_tree->barChartColors(d.getCount()) : nullptr;
    if (!colors) return;
    m_barChart.SetColorsBarChart(colors);
    for (int32_t i = 0; i < d.getCount(); ++i)
        m_barChart.AddValue(d[i]);
}

// Appends the chosen sections to text. A failed option read returns its code at once and leaves
// the sections already written, so on a nonzero answer the text may be partial.
int KVIndNode::getInfo(cstr* text) {
    needRecords();
    const KVTreePreferences* prefs = getTreePreferences();
    if (!text || !prefs) return 1;
    const int before = text->len();
    int32_t v = 0;
    if (int rc = prefs->get(TP::kInfoDepth, &v)) return rc;
    if (v) {
        *text << gIndText[0];
        _calcLabelDepth(text);
        *text << "\n";
    }
    if (int rc = prefs->get(TP::kInfoConcept, &v)) return rc;
    if (v) {
        *text << gIndText[1];
        _calcLabelConcept(text);
        *text << "\n";
    }
    if (int rc = prefs->get(TP::kInfoExamples, &v)) return rc;
    // No line end is added after this section because _calcLabelExamples writes its own.
    if (v) {
        *text << gIndText[2];
        _calcLabelExamples(text);
    }
    if (int rc = prefs->get(TP::kInfoPath, &v)) return rc;
    // The root has no path, so its heading is left out too.
    if (v && m_father) {
        *text << gIndText[36];
        _calcLabelPath(text);
        *text << "\n";
    }
    if (int rc = prefs->get(TP::kInfoPower, &v)) return rc;
    if (v) {
        int32_t type = 0;
        if (int rc = prefs->get(TP::kInfoPowerType, &type)) return rc;
        _calcLabelPower(text, type);
    }
    if (int rc = prefs->get(TP::kInfoStat, &v)) return rc;
    if (v) _calcLabelStat(text);
    // Only the line end this text added is removed; what the caller held stays whole.
    if (text->len() > before && text->last() == '\n') {
        cstr cut;
        cut.copy(text->c(), text->len() - 1);
        *text = cut;
    }
    // This looks at the whole text, the caller's part included, so two spaces are written only
    // when there is nothing at all to show.
    if (text->len() == 0) *text = "  ";
    return 0;
}
