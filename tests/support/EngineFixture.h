// Builds small data files and data bases for engine tests and benchmarks.
#pragma once

#include "data/KVAttributeArray.h"
#include "data/KVBinStream.h"
#include "data/KVDataBase.h"
#include "data/KVDataFile.h"
#include "data/KVError.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kvtest {

// One object: its type, its value names (symbolic types) and its values per record
// (value codes for symbolic types); NaN is an unknown value.
struct Column {
    std::string name;
    int32_t type = 3;
    std::vector<std::string> valueNames;
    std::vector<double> values;
};

inline KVAttributeArray makeDictionary(const std::vector<Column>& columns) {
    KVAttributeArray dict;
    for (const Column& c : columns) {
        int32_t j = dict.addObject(c.name.c_str(), c.name.c_str(), c.type);
        if (c.type == 0 || c.type == 1) {
            for (const std::string& v : c.valueNames) {
                dict.valueNames[j]->add(v.c_str());
                dict.valueLabels[j]->add(v.c_str());
            }
            continue;
        }
        double lo = INFINITY, hi = -INFINITY;
        for (double v : c.values)
            if (!std::isnan(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        if (lo > hi) lo = hi = 0.0;
        dict.ranges[j]->push(lo);
        dict.ranges[j]->push(hi);
    }
    return dict;
}

// Writes the columns (all of one length) to path; weights empty means 1.0 each.
inline bool writeDataFile(const std::string& path, const KVAttributeArray& dict,
                          const std::vector<Column>& columns,
                          const std::vector<double>& weights = {}) {
    const int32_t records = columns.empty() ? 0 : int32_t(columns[0].values.size());
    std::remove(path.c_str());
    KVBinStream out(path.c_str(), std::ios::out | std::ios::binary);
    KVDataFileWriter writer(dict);
    if (writer.begin(out, records) != 0) return false;
    for (int32_t r = 0; r < records; ++r) {
        writer.setWeight(weights.empty() ? 1.0 : weights[size_t(r)]);
        for (size_t j = 0; j < columns.size(); ++j) {
            double v = columns[j].values[size_t(r)];
            if (std::isnan(v))
                writer.setUnknown(int32_t(j));
            else if (columns[j].type <= 2)
                writer.setLong(int32_t(j), int32_t(v));
            else
                writer.setDouble(int32_t(j), v);
        }
        if (writer.writeRecord(out) != 0) return false;
    }
    return true;
}

// A data base opened over a data file written from the columns; data is null on failure.
struct Base {
    KVError error;
    std::unique_ptr<KVDataBase> data;

    Base(const std::string& path, const std::vector<Column>& columns,
         const std::vector<double>& weights = {}) {
        KVAttributeArray dict = makeDictionary(columns);
        if (!writeDataFile(path, dict, columns, weights)) return;
        data = std::make_unique<KVDataBase>(&error);
        if (data->create(dict, path.c_str()) != 0) data.reset();
    }
};

} // namespace kvtest
