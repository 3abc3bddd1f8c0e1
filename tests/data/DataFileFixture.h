// Data files made by the tests: a dictionary from a short description and a file of rows.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "data/KVAttributeArray.h"
#include "data/KVBinStream.h"
#include "data/KVDataFile.h"

namespace fixture {

// A value written as unknown.
inline const double kUnknown = std::numeric_limits<double>::quiet_NaN();

struct Object {
    const char* name;
    int32_t type;
    std::vector<const char*> values; // value names of a symbolic object (labels: upper case)
    double lo = 0, hi = 0;
};

inline KVAttributeArray dictionary(const std::vector<Object>& objects) {
    KVAttributeArray d;
    for (const Object& o : objects) {
        std::string label = std::string(o.name) + " label";
        int32_t i = d.addObject(o.name, label.c_str(), o.type);
        if (KVIsSymbolicType(o.type)) {
            for (const char* v : o.values) {
                std::string upper(v);
                for (char& c : upper)
                    c = char(std::toupper(static_cast<unsigned char>(c)));
                d.valueNames[i]->add(v);
                d.valueLabels[i]->add(upper.c_str());
            }
        } else {
            d.ranges[i]->push(o.lo);
            d.ranges[i]->push(o.hi);
        }
    }
    return d;
}

// Tests run in parallel processes: each test's files carry its name.
inline std::string path(const char* name) {
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string prefix =
        t ? std::string(t->test_suite_name()) + "." + t->name() + "." : std::string();
    return std::string(KV_TEST_BINARY_DIR) + "/" + prefix + name;
}

// Rows hold one value per object (kUnknown for none); weights default to 1.0.
inline std::string dataFileBytes(const KVAttributeArray& d,
                                 const std::vector<std::vector<double>>& rows,
                                 const std::vector<double>& weights = {}) {
    std::ostringstream out;
    KVBinStream bs(&out);
    KVDataFileWriter w(d);
    if (w.begin(bs, int32_t(rows.size()))) return {};
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r < weights.size()) w.setWeight(weights[r]);
        for (int32_t i = 0; i < d.getCount(); ++i) {
            double v = rows[r][size_t(i)];
            if (std::isnan(v))
                w.setUnknown(i);
            else if (KVDataFile::fieldWidth(d.getType(i)) == 4)
                w.setLong(i, int32_t(v));
            else
                w.setDouble(i, v);
        }
        if (w.writeRecord(bs)) return {};
    }
    return out.str();
}

inline void writeBytes(const std::string& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string readBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string le32(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[size_t(i)] = char(uint32_t(v) >> (8 * i));
    return s;
}

inline std::string le64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    std::string s(8, '\0');
    for (int i = 0; i < 8; ++i)
        s[size_t(i)] = char(bits >> (8 * i));
    return s;
}

inline std::string str(const char* s) {
    return le32(int32_t(std::strlen(s))) + std::string(s) + std::string(1, '\0');
}

inline int32_t getLE32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(bytes[at + size_t(i)]);
    return int32_t(v);
}

} // namespace fixture
