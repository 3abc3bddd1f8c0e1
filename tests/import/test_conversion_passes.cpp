#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "ConversionRun.h"
#include "ImportTestFiles.h"
#include "data/KVDataBase.h"
#include "data/KVError.h"
#include "import/KVConversionPasses.h"
#include "import/KVDBConversion.h"
#include "import/KVDBImport.h"

namespace {

// A record of the table below: the weight, then s (symbolic), o (ordered symbolic, with the
// user's order), i (integer), d (date). An empty optional is a value the source has not.
struct Row {
    std::optional<double> weight;
    std::optional<std::string> s, o;
    std::optional<int32_t> i;
    std::optional<double> d;
};

const std::vector<Row> kTable = {
    {2.0, "Paris", "high", 3, 36526.0},
    {std::nullopt, " paris ", "low", std::nullopt, 36527.5},
    {0.5, "", "mid", -2, std::nullopt},
    {1.0, std::nullopt, "LOW", 7, 36525.0},
    {3.0, "Lyon", std::nullopt, 4, 36528.0},
};

class TableImport : public KVDBImport {
public:
    explicit TableImport(KVError* error) : KVDBImport(error) {
        addAttribute("w", kKVReal);
        addAttribute("s", kKVSymbolic);
        addAttribute("o", kKVOrderedSymbolic);
        addAttribute("i", kKVInteger);
        addAttribute("d", kKVDate);
        KVStrList& order = beginOrderValues("o");
        order.add("low");
        order.add("mid");
        order.add("high");
        setFrequency(0);
    }
    int readAttributes() override { return 0; }
    int openFile(const char*) override { return 0; }
    int closeDB() override { return 0; }
};

// The table as a source of records; bad marks a value the source refuses, in a pass and a
// record.
class TableConversion : public KVDBConversion {
public:
    using KVDBConversion::kFirstPass;
    using KVDBConversion::kSecondPass;
    using KVDBConversion::Pass;

    TableConversion(KVDBImport* importer, KVError* error, bool keep)
        : KVDBConversion(importer, Answers::call, &answers, error), keep(keep) {}

    int CompleteAttributeArray() override {
        return RunFirstPass([this] { return ScanRecords(*this); });
    }
    int ImportData(const char* path) override {
        return RunSecondPass([this, path] { return WriteRecords(*this, path); });
    }

    Answers answers;
    std::vector<Row> rows = kTable;
    bool keep;
    bool changed = false;
    struct Bad {
        Pass pass;
        size_t record;
        int32_t object; // -1 for the weight
    };
    std::optional<Bad> bad;
    size_t secondPassRecords = kTable.size();

private:
    friend class KVDBConversion;

    int OpenSource(Pass which) {
        pass = which;
        current = -1;
        return 0;
    }
    int CountRecords(Pass, int32_t& count) {
        count = static_cast<int32_t>(kTable.size());
        return 0;
    }
    int NextRecord() {
        const size_t end = pass == kSecondPass ? secondPassRecords : rows.size();
        return static_cast<size_t>(++current) < end ? 0 : kNoMoreRecords;
    }
    bool isBad(int32_t object) const {
        return bad && bad->pass == pass && bad->record == static_cast<size_t>(current) &&
               bad->object == object;
    }
    const Row& row() const { return rows[static_cast<size_t>(current)]; }
    ValueState ReadInteger(int32_t object, int32_t& value) {
        if (isBad(object)) return kBadValue;
        if (!row().i) return kNoValue;
        value = *row().i;
        return kValue;
    }
    ValueState ReadReal(int32_t object, int32_t, double& value) {
        if (isBad(object)) return kBadValue;
        if (!row().d) return kNoValue;
        value = *row().d;
        return kValue;
    }
    ValueState ReadText(int32_t object, const char*& text, size_t& length) {
        if (isBad(object)) return kBadValue;
        const std::optional<std::string>& v = object == 0 ? row().s : row().o;
        if (!v) return kNoValue;
        // Trimmed, as the file sources give their texts.
        size_t first = v->find_first_not_of(' ');
        size_t last = v->find_last_not_of(' ');
        text = v->data() + (first == std::string::npos ? 0 : first);
        length = first == std::string::npos ? 0 : last + 1 - first;
        return kValue;
    }
    ValueState ReadWeight(double& weight) {
        if (isBad(-1)) return kBadValue;
        if (!row().weight) return kNoValue;
        weight = *row().weight;
        return kValue;
    }
    bool CanKeepRecords() { return keep; }
    bool SourceUnchanged() const { return !changed; }

    Pass pass = kFirstPass;
    int32_t current = -1;
};

struct TableRun {
    KVError error;
    TableImport importer{&error};
    TableConversion conversion;
    explicit TableRun(bool keep) : conversion(&importer, &error, keep) {}
    int convert(const std::string& target) {
        if (int r = conversion.CompleteAttributeArray()) return r;
        return conversion.CreateDataFile(target.c_str());
    }
};

} // namespace

// What the first pass keeps writes the very file that reading the source again writes.
TEST(ConversionPasses, KeptRecordsWriteTheSameFileAsReadingAgain) {
    ScratchDir dir;
    std::vector<std::string> files;
    for (bool keep : {false, true}) {
        TableRun run(keep);
        const std::string target = dir.file(keep ? "kept.vrd" : "read.vrd");
        ASSERT_EQ(run.convert(target), 0);
        EXPECT_EQ(run.error.getMessages().getCount(), 0);
        files.push_back(readBytes(target));
        if (!keep) continue;
        // The kept rows serve one second pass: another one reads the source again.
        const std::string again = dir.file("again.vrd");
        ASSERT_EQ(run.conversion.CreateDataFile(again.c_str()), 0);
        EXPECT_EQ(readBytes(again), files.back());
        const KVAttributeArray& a = *run.importer.getAttributeArray();
        ASSERT_EQ(a.getCount(), 4); // the weight is no object
        ASSERT_EQ(a.valueNames[0]->getCount(), 2);
        EXPECT_STREQ((*a.valueNames[0])[1], "Lyon");
        EXPECT_EQ(a.valueNames[1]->getCount(), 3); // the user's order only
        EXPECT_DOUBLE_EQ((*a.ranges[2])[0], -2);
        EXPECT_DOUBLE_EQ((*a.ranges[2])[1], 7);

        KVError e;
        KVDataBase db(&e);
        ASSERT_EQ(db.create(a, target.c_str()), 0);
        T_KVList<double> weights;
        ASSERT_EQ(db.getFrequencies(0, weights), 0);
        EXPECT_DOUBLE_EQ(weights[1], 1.0); // no weight
        EXPECT_DOUBLE_EQ(weights[2], 0.5);
        T_KVList<int> codes;
        ASSERT_EQ(db.getValueList(0, 0, codes), 0);
        EXPECT_EQ(codes[1], 0);         // " paris " is Paris
        EXPECT_EQ(codes[2], INT32_MIN); // the empty text
        EXPECT_EQ(codes[3], INT32_MIN); // no text
        ASSERT_EQ(db.getValueList(1, 0, codes), 0);
        EXPECT_EQ(codes[0], 2);
        EXPECT_EQ(codes[1], 0);
        EXPECT_EQ(codes[3], 0); // in the user's order, letter case aside
        EXPECT_EQ(codes[4], INT32_MIN);
        T_KVList<double> dates;
        ASSERT_EQ(db.getValueList(3, 0, dates), 0);
        EXPECT_DOUBLE_EQ(dates[1], 36527.5);
        EXPECT_TRUE(isUnknownReal(dates[2]));
    }
    EXPECT_EQ(files[0], files[1]);
}

// A range narrowed between the passes makes the kept values outside it unknown, as reading the
// source again does: the kept rows are then no copy of the records.
TEST(ConversionPasses, ARangeNarrowedBetweenThePassesMakesValuesUnknown) {
    ScratchDir dir;
    std::vector<std::string> files;
    for (bool keep : {false, true}) {
        TableRun run(keep);
        ASSERT_EQ(run.conversion.CompleteAttributeArray(), 0);
        KVAttributeArray& a = *run.importer.getAttributeArray();
        ASSERT_DOUBLE_EQ((*a.ranges[2])[1], 7);
        (*a.ranges[2])[1] = 5;
        const std::string target = dir.file(keep ? "kept.vrd" : "read.vrd");
        ASSERT_EQ(run.conversion.CreateDataFile(target.c_str()), 0);
        files.push_back(readBytes(target));
        KVError e;
        KVDataBase db(&e);
        ASSERT_EQ(db.create(a, target.c_str()), 0);
        T_KVList<int> codes;
        ASSERT_EQ(db.getValueList(2, 0, codes), 0);
        int unknown = 0;
        for (int32_t r = 0; r < codes.getCount(); ++r) {
            EXPECT_LE(codes[r], 5) << r;
            unknown += codes[r] == INT32_MIN;
        }
        EXPECT_GE(unknown, 1);
    }
    EXPECT_EQ(files[0], files[1]);
}

// While the source stays as the first pass saw it the kept records are written, not the
// source read again; once it changed, it is read again.
TEST(ConversionPasses, AChangedSourceIsReadAgain) {
    ScratchDir dir;
    for (bool changed : {false, true}) {
        TableRun run(true);
        ASSERT_EQ(run.conversion.CompleteAttributeArray(), 0);
        run.conversion.rows[0].i = 5;
        run.conversion.changed = changed;
        const std::string target = dir.file("out.vrd");
        ASSERT_EQ(run.conversion.CreateDataFile(target.c_str()), 0);
        KVError e;
        KVDataBase db(&e);
        ASSERT_EQ(db.create(*run.importer.getAttributeArray(), target.c_str()), 0);
        T_KVList<int> codes;
        ASSERT_EQ(db.getValueList(2, 0, codes), 0);
        EXPECT_EQ(codes[0], changed ? 5 : 3) << changed;
    }
}

// The user's order of an ordered object holds its values: one it lacks is never made unknown.
TEST(ConversionPasses, AValueTheUsersOrderLacksIsRefused) {
    for (bool keep : {false, true}) {
        ScratchDir dir;
        TableRun run(keep);
        run.conversion.rows[3].o = "none";
        EXPECT_EQ(run.convert(dir.file("out.vrd")), KVDBConversion::kNotInOrder) << keep;
        ASSERT_EQ(run.error.getMessages().getCount(), 1);
        EXPECT_STREQ(run.error.getMessages()[0],
                     "Record 4, object o: this value is not among the values whose order was "
                     "given:\nnone");
        EXPECT_EQ(dir.files().size(), 0u);
    }
}

TEST(ConversionPasses, FailuresGetTheirCodeAndLeaveNoFile) {
    using Bad = TableConversion::Bad;
    const TableConversion::Pass first = TableConversion::kFirstPass;
    const TableConversion::Pass second = TableConversion::kSecondPass;
    struct Case {
        const char* what;
        bool keep;
        std::optional<TableConversion::Bad> bad;
        size_t secondPassRecords;
        int code;
        int messages;
    };
    const Case cases[] = {
        {"bad value, first pass", false, Bad{first, 2, 0}, 5, 2, 1},
        {"bad value, second pass", false, Bad{second, 4, 3}, 5, 2, 1},
        {"bad weight, second pass", false, Bad{second, 0, -1}, 5, 2, 1},
        // Only the first pass reads a weight for keeping; it then reads the source again.
        {"bad weight while keeping", true, Bad{first, 3, -1}, 5, 0, 0},
        {"source ends early", false, std::nullopt, 3, KVDBConversion::kSourceChanged, 1},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        TableRun run(c.keep);
        run.conversion.bad = c.bad;
        run.conversion.secondPassRecords = c.secondPassRecords;
        EXPECT_EQ(run.convert(dir.file("out.vrd")), c.code) << c.what;
        EXPECT_EQ(run.error.getMessages().getCount(), c.messages) << c.what;
        if (c.messages) {
            EXPECT_STREQ(run.error.getMessages()[0],
                         c.code == 2 ? "An error occured during data import."
                                     : "The source changed while it was being imported.\nNo "
                                       "data file was written.")
                << c.what;
        }
        EXPECT_EQ(dir.files().size(), c.code ? 0u : 1u) << c.what;
    }
}
