/*
 * Appends the statistics of one object at a tree node to a text. Both writers test that the node's
 * example set holds records, read the display options, let the node fill a list with its
 * distribution and format that list: a row per value for coded objects, mean, deviation, minimum
 * and maximum for numeric ones. A failed option read ends the writer with its code before any text
 * is appended. Two separate helpers append an exact number and a text with one character doubled.
 */
#include "attributes/KVIndDistributionText.h"

#include <charconv>
#include <cmath>
#include <string>

#include "attributes/_KVIndAttributeData.h"
#include "attributes/_KVIndAttributeNode.h"
#include "data/KVDataBase.h"
#include "data/KVMessageTables.h"
#include "data/KVTreePreferences.h"
#include "engine/KVIndExampleSetByConcept.h"
#include "engine/KVIndNode.h"
#include "graph/KVLabelFormat.h"
#include "util/cstr.h"

namespace {
// Reads a display option of the node's tree; 0 or the failed read's code.
int readDisplay(const _KVIndAttributeNode* node, int id, int32_t* value) {
    const KVTreePreferences* prefs =
        node->getOwner() ? node->getOwner()->getTreePreferences() : nullptr;
    // A node without an owner or preferences yields 1, so callers stop as they do on a failed
    // read.
    return prefs ? prefs->get(id, value) : 1;
}

bool ownerHasRecords(const _KVIndAttributeNode* node) {
    const KVIndExampleSetByConcept* set = node->getExampleSetByConcept();
    return set && set->getCount() > 0;
}

void appendNumber(cstr* out, const _KVIndAttributeNode* node, double x, int flags) {
    const _KVIndAttributeData* column = node->getColumn();
    // Starts empty, so a node without a column or database appends nothing.
    char buf[256] = "";
    if (column && column->getDataBase())
        column->getDataBase()->valueName(int32_t(node->attributeNumber()), x, buf, flags);
    *out << buf;
}
} // namespace

void kvindAppendExact(cstr* out, double x) {
    char buf[64];
    // to_chars writes no terminator, so one byte is held back for it.
    auto r = std::to_chars(buf, buf + sizeof buf - 1, x);
    *r.ptr = 0;
    *out << buf;
}

void kvindAppendDoubled(cstr* out, const char* text, char special) {
    std::string s;
    for (const char* p = text ? text : ""; *p; ++p) {
        s += *p;
        // With a single quote as special, it's becomes it''s.
        if (*p == special) s += special;
    }
    *out << s.c_str();
}

int kvindWriteCodeDistribution(_KVIndAttributeNode* node, cstr* out) {
    if (!ownerHasRecords(node)) {
        *out << gIndText[19];
        return 0;
    }
    int32_t counts = 1, what = 0;
    if (int rc = readDisplay(node, KVTreePreferences::kShowAttributesDistributionMode, &counts))
        return rc;
    T_KVList<double> dist(16, 16);
    node->computeDistribution(&dist, counts);
    if (int rc = readDisplay(node, KVTreePreferences::kWhatToShowInAttributesDistribution, &what))
        return rc;
    const _KVIndAttributeData* column = node->getColumn();
    const KVDataBase* db = column ? column->getDataBase() : nullptr;
    const int32_t object = int32_t(node->attributeNumber());
    // The last entry of the list belongs to the unknown value.
    const int32_t unknown = dist.getCount() - 1;
    double total = 0.0;
    for (int32_t v = 0; v < dist.getCount(); ++v)
        total += dist[v];
    auto nameOf = [&](int32_t v) {
        if (v == unknown || !db) return std::string("?");
        cstr name;
        db->valueName(object, v, name, 0);
        // A name is one table cell: its TABs and line ends must not make new ones.
        return KVLabelCell(name.c());
    };
    size_t width = 0;
    // Must use the same threshold as the output loop, or the padding width - name.size() could
    // wrap below zero.
    for (int32_t v = 0; v < dist.getCount(); ++v)
        if (dist[v] > total * 0.0001) width = std::max(width, nameOf(v).size());
    for (int32_t v = 0; v < dist.getCount(); ++v) {
        // Values holding at most 0.01% of the total get no row: of 50000, a count of 5 is dropped
        // and 6 is kept.
        if (!(dist[v] > total * 0.0001)) continue;
        const std::string name = nameOf(v);
        *out << "  " << name.c_str() << " : " << std::string(width - name.size(), ' ').c_str();
        // Rounds to one decimal: 12.34 becomes floor(123.9) * 0.1, about 12.3.
        if (what == 0 || what == 2) *out << "\t" << std::floor(dist[v] * 10.0 + 0.5) * 0.1 << " ";
        if (what == 1 || what == 2)
            *out << "\t" << std::floor(dist[v] / total * 1000.0 + 0.5) * 0.1 << "%";
        *out << "\n";
    }
    return 0;
}

int kvindWriteNumericDistribution(_KVIndAttributeNode* node, cstr* out) {
    if (!ownerHasRecords(node)) {
        *out << gIndText[19];
        return 0;
    }
    int32_t counts = 1;
    if (int rc = readDisplay(node, KVTreePreferences::kShowAttributesDistributionMode, &counts))
        return rc;
    T_KVList<double> d(16, 16);
    node->computeDistribution(&d, counts);
    // Entries up to d[5] are read below; a shorter list writes nothing and still counts as
    // success.
    if (d.getCount() < 6) return 0;
    const double w = d[0];
    if (w >= 0.0001) {
        *out << gIndText[23];
        appendNumber(out, node, d[2] / w, 0);
        *out << "\n";
    } else {
        *out << gIndText[22];
    }
    // Mean of the squares minus the squared mean: values 2 and 4 give w 2, sum 6, squares 20, so
    // 10 - 9 = 1. Rounding can push it just below zero, which takes the same branch as the -1
    // marker and keeps sqrt off negative input.
    const double var = w >= 0.0001 ? d[3] / w - (d[2] / w) * (d[2] / w) : -1.0;
    if (w >= 0.0001 && var >= 0.0) {
        *out << gIndText[25];
        appendNumber(out, node, std::sqrt(var), 1);
        *out << "\n";
    } else {
        *out << gIndText[24];
    }
    *out << gIndText[20];
    appendNumber(out, node, d[4], 0);
    *out << "\n" << gIndText[21];
    appendNumber(out, node, d[5], 0);
    *out << "\n";
    return 0;
}
