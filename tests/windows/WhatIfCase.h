// The What-if? tests' tree: small enough to follow by hand, with a symbolic, an integer, a
// real and a date question on its paths.
#pragma once

#include "tests/support/EngineProject.h"
#include "windows/whatif/CWhatIfSession.h"

namespace whatiftest {

using namespace kvtest;

// Twelve records. The root tests "level" (two values whose names are prefixes of each other);
// "Lower" is split on the integer n at 5, "Low" on the real x at 2.5, and "Low"'s upper branch
// on the date d at 36000.5.
struct Case : Project {
    explicit Case(int32_t target = 4)
        : Project("whatif",
                  {symbolic("level", {"Lower", "Low"}, {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}),
                   Column{"n", 2, {}, {1, 2, 3, 7, 8, 9, 1, 2, 3, 4, 5, 6}},
                   real("x", {0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6}),
                   Column{"d",
                          4,
                          {},
                          {36000, 36000, 36000, 36000, 36000, 36000, 36000, 36000, 36000, 36001,
                           36001, 36001}},
                   symbolic("class", {"yes", "no", "maybe"}, {0, 0, 0, 1, 1, 1, 0, 0, 1, 2, 2, 2}),
                   real("amount", {5, 5, 5, 5, 5, 5, 1, 2, 3, 4, 5, 6}),
                   Column{"when",
                          4,
                          {},
                          {36000.25, 36000.25, 36000.25, 36000.25, 36000.25, 36000.25, 36001, 36002,
                           36003, 36004, 36005, 36006}}},
                  target) {
        T_KVList<int32_t> none(16, 16);
        motor->newRoot(&none, tree.get());
        T_KVList<int32_t> level(16, 16);
        level.push(0);
        motor->develop(tree.get(), &level, nullptr, nullptr, 1);
        // The branches come in value-name order: "Low" before "Lower".
        split(tree->getTrueChild(1), 1, 5.0);
        split(tree->getTrueChild(0), 2, 2.5);
        if (KVIndNode* low = tree->getTrueChild(0); low && low->getTrueChildrenCount() == 2)
            split(low->getTrueChild(1), 3, 36000.5);
    }
    void split(KVIndNode* node, long object, double at) {
        ASSERT_NE(node, nullptr);
        node->cut();
        T_KVList<double> t(16, 16);
        t.push(at);
        ASSERT_EQ(motor->developWith(node, object, t, nullptr, nullptr), 0);
    }
    CWhatIfSession session() { return CWhatIfSession(tree.get(), motor.get(), base.data.get()); }
};

inline int choiceOf(const CWhatIfSession& s, const char* text) {
    for (size_t i = 0; i < s.Choices().size(); ++i)
        if (s.Choices()[i].text == text) return int(i);
    return -1;
}

inline QString result(const CWhatIfSession& s, const char* first) {
    for (const auto& r : s.Results())
        if (r.first == first) return r.second;
    return "(none)";
}

} // namespace whatiftest
