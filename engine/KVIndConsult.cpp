// What-if?: walking a tree for one described case.
#include "engine/KVIndMotor.h"

#include <algorithm>
#include <vector>

#include "attributes/_KVIndAttributeNode.h"
#include "data/KVIndPreferences.h"
#include "engine/KVIndNode.h"
#include "engine/KVIndOptionIds.h"
#include "engine/KVIndTree.h"

// Follows the answers down from the root with a stack of nodes and joins the target's
// distributions of the nodes where a path ends. A node whose object has no answer ends its path
// and puts the object in missing, so the caller can ask for it and consult again. The return value
// is 0 on every path; an empty distribution tells that the case got no result.
int KVIndMotor::consult(KVIndTree* tree, long* conceptOut, const T_KVList<s_consult>& answers,
                        T_KVList<double>* distribution, T_KVList<int32_t>* missing) {
    if (distribution) distribution->clear();
    if (missing) missing->clear();
    const long target = KVIndOpt::longOr(m_preferences, KVIndOpt::conceptId, -1);
    if (conceptOut) *conceptOut = target;
    if (!tree || !distribution) return 0;
    tree->needRecords();
    T_KVList<int32_t> needed(16, 16);
    // A list is needed even when the caller wants none, as it tells the first meeting with an
    // unanswered object from later ones. If object 3 splits two nodes on the stack, the first one
    // taken ends its path and the second sends the walk into all its children.
    T_KVList<int32_t>& asked = missing ? *missing : needed;
    // Decides how distributions are joined below: entry by entry for types 0 and 1, by the
    // six-entry form for others.
    const bool symbolicTarget = m_data && m_data->validAttribute(int32_t(target)) &&
                                m_data->attributeType(int32_t(target)) <= 1;

    std::vector<KVIndNode*> stack{tree};
    while (!stack.empty()) {
        KVIndNode* node = stack.back();
        stack.pop_back();
        bool reached = node->isLeaf() != 0;
        if (!reached) {
            const long k = node->getNextSplittingAttribute();
            _KVIndAttributeNode* stats = node->getAttributeNode(k);
            // Answers are indexed by object: a list too short for k has no answer for it.
            const bool given = k >= 0 && k < answers.getCount() && answers[int32_t(k)].given;
            if (!stats) {
                reached = true;
            } else if (!given && asked.find(int32_t(k)) < 0) {
                asked.push(int32_t(k));
                reached = true;
            } else if (!given) {
                // Asked for already and still not given: no value may choose a branch for it
                // (an empty answer would route the case by a value nobody gave), so walk them all.
                for (long i = 0; i < node->getTrueChildrenCount(); ++i)
                    stack.push_back(node->getTrueChild(i));
            } else {
                // Filled in child order, so that the branch answered is also the index of the
                // child.
                T_KVPtrList<_KVIndRange> ranges(16, 16);
                for (long i = 0; i < node->getTrueChildrenCount(); ++i)
                    ranges.add(node->getTrueChild(i)->getRange());
                const double value = answers[int32_t(k)].value;
                const int unknown = answers[int32_t(k)].unknown ? 1 : 0;
                const long branch = stats->branchOfValue(value, unknown, &ranges);
                if (branch >= 0 && branch < node->getTrueChildrenCount()) {
                    stack.push_back(node->getTrueChild(branch));
                } else if (unknown) {
                    // An answer of "unknown" that has no branch of its own follows every child,
                    // and their distributions are joined.
                    for (long i = 0; i < node->getTrueChildrenCount(); ++i)
                        stack.push_back(node->getTrueChild(i));
                } else {
                    // A known value that fits no branch ends the whole walk. What other paths had
                    // added is dropped too, so that a partial sum is not taken for the answer.
                    distribution->clear();
                    return 0;
                }
            }
        }
        if (!reached) continue;
        T_KVList<double> d(16, 16);
        if (node->getAttributeDistribution(target, &d, 2) != 0) continue;
        // The first distribution is taken whole, which also sets the length that later ones are
        // joined to.
        if (distribution->getCount() == 0) {
            *distribution = d;
        } else if (symbolicTarget) {
            for (int32_t i = 0; i < d.getCount() && i < distribution->getCount(); ++i)
                (*distribution)[i] += d[i];
        } else if (d.getCount() >= 6 && distribution->getCount() >= 6) {
            // Entries 0 to 3 add up, entry 4 keeps the smaller and entry 5 the larger: 2 and 5
            // leave 2 in entry 4, 9 and 7 leave 9 in entry 5.
            for (int32_t i = 0; i < 4; ++i)
                (*distribution)[i] += d[i];
            (*distribution)[4] = std::min((*distribution)[4], d[4]);
            (*distribution)[5] = std::max((*distribution)[5], d[5]);
        }
    }
    return 0;
}
