// A root node over objects of every type for the node dialogs' tests.
#pragma once

#include "tests/support/EngineProject.h"

namespace nodesample {

constexpr double kNewYearsEve = 36525.0; // 1999-12-31
enum Object : int32_t {
    Grade, // ordered symbolic, three of four values present
    Age,   // integer from -5 to 6
    Size,  // real from 10 to 20
    When,  // date
    Clock, // time
    Color, // symbolic, weight 0
    Flat,  // real, one value
    Class, // the object to analyze
    Pair,  // ordered symbolic, two adjacent values present
    Stamp, // date and time
    Count
};

inline std::vector<kvtest::Column> columns() {
    using kvtest::Column;
    std::vector<Column> c = {
        Column{"grade", 1, {"low", "mid", "high", "top"}, {}},
        Column{"age", 2, {}, {}},
        Column{"size", 3, {}, {}},
        Column{"when", 4, {}, {}},
        Column{"clock", 5, {}, {}},
        Column{"color", 0, {"red", "blue"}, {}},
        Column{"flat", 3, {}, {}},
        Column{"class", 0, {"yes", "no"}, {}},
        Column{"pair", 1, {"a", "b", "c"}, {}},
        Column{"stamp", 6, {}, {}},
    };
    for (int r = 0; r < 12; ++r) {
        c[Grade].values.push_back(r % 3);
        c[Age].values.push_back(r - 5);
        c[Size].values.push_back(10.0 + r * 10.0 / 11.0);
        c[When].values.push_back(kNewYearsEve + r * 30);
        c[Clock].values.push_back((8.0 + r) / 24.0);
        c[Color].values.push_back(r % 2);
        c[Flat].values.push_back(7.0);
        c[Class].values.push_back(r < 6 ? 0 : 1);
        c[Pair].values.push_back(r % 2);
        c[Stamp].values.push_back(kNewYearsEve + r + 0.5);
    }
    return c;
}

// The root developed by nothing yet, colour weighted 0.
struct Root : kvtest::Project {
    Root() : Project("nodes", columns(), Class) {
        T_KVList<double> weights(16, 16);
        for (int32_t j = 0; j < Count; ++j)
            weights.push(j == Color ? 0.0 : 1.0);
        options->set(21, weights);
        T_KVList<int32_t> none(16, 16);
        rootResult = motor->newRoot(&none, tree.get());
        tree->getPossibleAttributesList(&objects, &powers);
    }
    KVIndNode* node() { return tree.get(); }
    int rootResult = -1;
    T_KVList<int32_t> objects{16, 16};
    T_KVList<double> powers{16, 16};
};

} // namespace nodesample
