// The project the project benchmarks open and save: 10 symbolic and 9 real objects and a
// 3-valued object to analyze, with unknown values and uneven weights.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "BenchHelpers.h"
#include "data/KVAttributeArray.h"
#include "data/KVBinStream.h"
#include "data/KVDataBase.h"
#include "data/KVDataFile.h"
#include "data/KVError.h"
#include "data/KVIndPreferences.h"
#include "engine/KVIndMotor.h"

namespace bench {
inline constexpr int kSymbolic = 10, kReal = 9; // and the object to analyze: 20 objects

// The order of the addObject calls matters: writeProjectData addresses objects by position, with
// s0 to s9 at 0 to 9, x0 to x8 at 10 to 18 and class at 19.
inline KVAttributeArray projectDictionary() {
    KVAttributeArray dict;
    for (int j = 0; j < kSymbolic; ++j) {
        const std::string name = "s" + std::to_string(j);
        const int32_t o = dict.addObject(name.c_str(), name.c_str(), 0);
        // The number of values cycles from 3 to 8: s0 has 3, s5 has 8 and s6 has 3 again.
        // writeProjectData draws its values with the same expression, so the two must change
        // together.
        for (int v = 0; v < 3 + j % 6; ++v) {
            const std::string value = "v" + std::to_string(v);
            dict.valueNames[o]->add(value.c_str());
            dict.valueLabels[o]->add(value.c_str());
        }
    }
    for (int j = 0; j < kReal; ++j) {
        const std::string name = "x" + std::to_string(j);
        const int32_t o = dict.addObject(name.c_str(), name.c_str(), 3);
        dict.ranges[o]->push(0.0);
        dict.ranges[o]->push(100.0);
    }
    const int32_t c = dict.addObject("class", "class", 0);
    for (const char* v : {"lo", "mid", "hi"}) {
        dict.valueNames[c]->add(v);
        dict.valueLabels[c]->add(v);
    }
    return dict;
}

// Returns false as soon as the writer reports a nonzero status, leaving what was written so far on
// disk. The seed is fixed, so the same record count gives the same values on each run.
inline bool writeProjectData(const std::string& path, const KVAttributeArray& dict, int records) {
    std::remove(path.c_str());
    KVBinStream out(path.c_str(), std::ios::out | std::ios::binary);
    KVDataFileWriter writer(dict);
    if (writer.begin(out, records)) return false;
    Random rng{88172645463325252ull};
    for (int r = 0; r < records; ++r) {
        double score = 0.0;
        writer.setWeight(0.5 + double(rng.next() % 1000) / 1000.0);
        for (int j = 0; j < kSymbolic; ++j) {
            const int32_t v = int32_t(rng.next() % uint64_t(3 + j % 6));
            // The class depends on s0 to s2, x0, x1 and some noise, which gives the tree real
            // splits to find. The drawn value counts in the score even when the cell is then
            // written as unknown.
            if (j < 3) score += v * 0.1;
            if (rng.next() % 50 == 0)
                writer.setUnknown(j);
            else
                writer.setLong(j, v);
        }
        for (int j = 0; j < kReal; ++j) {
            const double x = double(rng.next() % 100000) / 1000.0;
            if (j < 2) score += x / 200.0;
            if (rng.next() % 40 == 0)
                writer.setUnknown(kSymbolic + j);
            else
                writer.setDouble(kSymbolic + j, x);
        }
        score += double(rng.next() % 100) / 250.0;
        // For example, s0 to s2 at 2, 1 and 0 add 0.3, x0 = 50 and x1 = 30 add 0.4, and a noise
        // draw of 50 adds 0.2. The score of 0.9 gives class 1, "mid".
        writer.setLong(kSymbolic + kReal, score < 0.7 ? 0 : score < 1.2 ? 1 : 2);
        if (writer.writeRecord(out)) return false;
    }
    return true;
}

// The project data base written to a file and opened, with an engine started over every
// object, the last analyzed; small leaves allowed, so that the large trees exist.
struct ProjectEngine {
    KVAttributeArray dict = projectDictionary();
    // Declared before base, which keeps its address from construction; members are destroyed in
    // reverse order, so the motor goes before the options and the data base it was built on.
    KVError error;
    KVDataBase base{&error};
    T_KVList<int32_t> objects{16, 16};
    std::unique_ptr<KVIndPreferences> options;
    std::unique_ptr<KVIndMotor> motor;
    T_KVList<int32_t> sorted{16, 16};
    // Stays false when the data file cannot be written or opened. options and motor are then still
    // null, so a caller must test this before using them.
    bool ok = false;

    ProjectEngine(const std::string& data, int records) {
        if (!writeProjectData(data, dict, records)) {
            std::fprintf(stderr, "cannot write %s\n", data.c_str());
            return;
        }
        if (base.create(dict, data.c_str()) != 0) return;
        for (int32_t j = 0; j < dict.getCount(); ++j)
            objects.push(j);
        // The object list is filled before the preferences are built on it, and the options are
        // set before the motor is built and initialised with them. The sorted list is read only
        // after initMotor.
        options = std::make_unique<KVIndPreferences>(&objects);
        options->set(18, int32_t(dict.getCount() - 1));
        options->set(4, int32_t(2));
        options->set(2, int32_t(40));
        motor = std::make_unique<KVIndMotor>(&base, options.get());
        motor->initMotor(nullptr, nullptr);
        motor->getSortedList(sorted);
        ok = true;
    }
};

} // namespace bench
