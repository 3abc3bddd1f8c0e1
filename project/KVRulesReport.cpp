/*
 * Lists the tree nodes where one value's share of the records reaches a threshold, and writes them
 * as rich text with the tests that lead to each. setCriteria() supplies the inputs of generate(),
 * which works in stages: collect() gathers the nodes, a sort orders them, and RtfBuilder writes
 * the criteria and a table. The builder writes to a local stream, so the report's text is replaced
 * once the size has been checked. Without a tree or a matching node, a message stands in place of
 * the table.
 */
#include "project/KVRulesReport.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "data/KVBinStream.h"
#include "data/KVDataBase.h"
#include "engine/KVIndNode.h"
#include "engine/KVIndTree.h"
#include "project/KVProject.h"
#include "project/KVProjectTexts.h"
#include "project/RtfBuilder.h"

namespace {
// Positions in the comma-separated rules string, so the numbers must follow the order of its
// pieces; piece 1 has no use here.
enum Text {
    kNodesHeading = 0,
    kObjectLabel = 2,
    kValueLabel = 3,
    kSortLabel = 4,
    kAscending = 5,
    kDescending = 6,
    kLimitLabel = 7,
    kInNode = 8,
    kPercentage = 9,
    kOfPopulation = 10,
    kRoot = 11,
    kTestSeparator = 12,
};

struct Entry {
    KVIndNode* node;
    double percentage;
};

struct Collect {
    long object;
    long value;
    double threshold;
    std::vector<Entry>* entries;
};

// The share is compared before rounding: 0.6667 becomes 66.67 and misses a threshold of 66.7,
// though to one decimal it would read the same.
int collect(KVIndNode* node, void* user) {
    Collect* c = static_cast<Collect*>(user);
    const double percentage = node->getValueDistribution(c->object, c->value, 2) * 100.0;
    if (percentage >= c->threshold) c->entries->push_back({node, percentage});
    return 0;
}

cstr oneDecimal(double value) {
    cstr s;
    s.set(value, 1);
    return s;
}

// Tab stops of the rules' columns, in twips: the share from the left edge, the node's records
// centred on the first stop, the rule from the second. Text widths are told from their
// length at a bold character's width, whatever face draws them, so each heading and value
// has room however the report is shown.
std::string columnStops(int shareChars, int recordChars, int halfPoints) {
    // At 19 half points an em is 190 twips and a character 123. With 10 and 13 characters the
    // columns take 1230 and 1599, so the centre stop is 1230 + 190 + 799 = 2219 and the rule stop
    // 2219 + 799 + 190 = 3208.
    const long em = long(halfPoints) * 10; // twips
    const long charWidth = em * 13 / 20;   // 0.65 em
    const long share = long(shareChars) * charWidth;
    const long records = long(recordChars) * charWidth;
    const long centre = std::max(1134L, share + em + records / 2);
    const long rule = std::max(2552L, centre + records / 2 + em);
    return "\\tqc\\tx" + std::to_string(centre) + "\\tx" + std::to_string(rule) + " ";
}
} // namespace

KVRulesReport::KVRulesReport(KVProject* project, KVError* error, const char* name)
    : KVReport(error, 0, name), m_project(project) {}

// Just stores its arguments; the report does not own the pointers, and they must still be valid
// when generate() runs.
int KVRulesReport::setCriteria(KVDataBase* data, KVIndTree* tree, long object, long value,
                               int ascending, int reserved, double threshold, int breakLine) {
    m_data = data;
    m_tree = tree;
    m_object = object;
    m_value = value;
    m_ascending = ascending;
    m_reserved = reserved;
    m_threshold = threshold;
    m_breakLine = breakLine;
    return 0;
}

int KVRulesReport::generate() {
    auto T = [](int i) { return KVProjectTexts::Item(KVProjectTexts::kRulesTexts, i); };

    std::vector<Entry> entries;
    if (m_tree) {
        Collect c{m_object, m_value, m_threshold, &entries};
        m_tree->forEachNodeBefore(collect, &c);
    }
    // Equal percentages keep the tree's order, so a report reads the same every time.
    if (m_ascending == 1)
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.percentage < b.percentage;
        });
    else
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.percentage > b.percentage;
        });

    const KVLogFont font = m_project ? m_project->GetShownFont(KVProject::kResultsFont)
                                     : KVProject::DefaultFont(KVProject::kResultsFont);
    const std::string faceName(font.lfFaceName, font.faceNameLength());
    const cstr face(faceName.c_str());
    // The shown font's height is minus tenths of a point: half points are kept (-95 is 9.5).
    const int halfPoints = std::max(1, int((std::labs(long(font.lfHeight)) + 2) / 5));
    // Kinds and names run in parallel. The face goes in first and becomes font 0, the one the
    // header makes the default, so text after plain() still uses it.
    T_KVList<int32_t> kinds(16, 16);
    kinds.push(font.lfPitchAndFamily == 0x20 ? 1 : 0);
    KVStrList names;
    names.add(face);
    const T_KVList<int32_t> colors(16, 16);

    std::ostringstream out;
    RtfBuilder rtf(&out, kinds, names, colors);
    rtf.header();
    rtf.setFont(face).setDefaultHalfPoints(halfPoints);
    rtf.setFont(face).plain().raw("\\pard \\tx1134").text(T(kNodesHeading)).par();

    cstr objectName, valueName;
    if (m_data) {
        m_data->attributeName(int32_t(m_object), objectName, 0);
        m_data->valueName(int32_t(m_object), int32_t(m_value), valueName, 0);
    }
    const cstr threshold = oneDecimal(m_threshold) << " %";
    const cstr criteria[4][2] = {
        {T(kObjectLabel), objectName},
        {T(kValueLabel), valueName},
        {T(kSortLabel), T(m_ascending == 1 ? kAscending : kDescending)},
        {T(kLimitLabel), threshold},
    };
    for (const auto& line : criteria)
        rtf.bold().text(line[0]).raw("\\tab ").plain().text(line[1]).par();
    rtf.par();

    if (entries.empty()) {
        rtf.text(KVProjectTexts::String(KVProjectTexts::kNoRules)).par();
    } else {
        // The numbers are formatted before the table starts, because the tab stops depend on the
        // longest of them and of the headings.
        std::vector<cstr> shares, counts;
        int shareChars = T(kPercentage).len();
        int recordChars = std::max(T(kOfPopulation).len(), T(kInNode).len());
        for (const Entry& e : entries) {
            shares.push_back(oneDecimal(e.percentage));
            cstr records;
            records.set(e.node->getNumberOfExamples(0));
            counts.push_back(records);
            shareChars = std::max(shareChars, shares.back().len());
            recordChars = std::max(recordChars, records.len());
        }
        const std::string stops = columnStops(shareChars, recordChars, halfPoints);
        rtf.raw("\\pard \\brdrb\\brdrs\\brdrw15\\brsp20 ").bold().text(T(kPercentage));
        rtf.raw("\\tab ").text(T(kOfPopulation)).plain();
        rtf.raw(("\\pard \\brdrt\\brdrs\\brdrw15\\brsp20 " + stops).c_str()).bold();
        rtf.raw("\\tab ").text(T(kInNode)).plain().par();
        // These paragraph settings hold for the rows below: par() keeps them, and plain() resets
        // character formatting alone.
        rtf.raw(("\\pard \\brdrt\\brdrs\\brdrw15\\brsp20 " + stops).c_str());
        const cstr separator = T(kTestSeparator);
        const cstr rootText = T(kRoot);
        std::vector<KVIndNode*> path;
        std::vector<cstr> tests;
        for (size_t at = 0; at < entries.size(); ++at) {
            const Entry& e = entries[at];
            rtf.text(shares[at]).raw("\\tab ").text(counts[at]).raw("\\tab ");
            path.clear();
            // The walk goes from the node up to the root; reading the path backwards puts the
            // tests in order from the root down.
            for (KVIndNode* n = e.node; n; n = n->getFather())
                path.push_back(n);
            tests.clear();
            for (auto it = path.rbegin(); it != path.rend(); ++it) {
                cstr test;
                // A node that yields no test text is left out, so no stray separator is written
                // for it.
                if ((*it)->getTestString(&test) == 0 && test.len() > 0) tests.push_back(test);
            }
            // No test leads to the root, so its rule reads as the root text instead of staying
            // empty.
            if (e.node->isRoot()) tests.assign(1, rootText);
            for (size_t i = 0; i < tests.size(); ++i) {
                // Bit 0 of the flag puts each further test on a line of its own, the two tabs
                // bringing it to the rule column; otherwise A, B and C read "A; B; C".
                if ((m_breakLine & 1) && i > 0) rtf.par().raw("\\tab ").raw("\\tab ");
                rtf.text(tests[i]);
                if (!(m_breakLine & 1) && i + 1 < tests.size()) rtf.text(separator);
            }
            rtf.plain().par();
        }
    }
    // end() closes the document's group, so it has to come before the text is taken from the
    // stream.
    rtf.par().end();

    const std::string text = out.str();
    // The project file's string reader takes no longer text: such a report could be neither
    // saved nor read back.
    if (text.size() > size_t(KVBinStream::kMaxString)) return report(kCannotCreate);
    m_text = text.c_str();
    return 0;
}
