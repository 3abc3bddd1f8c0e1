/*
 * Checks a delimited-text reader end to end: small files are written to a scratch directory and
 * the fields, codes and messages that come back are compared with expected ones. The splitting
 * tests go through a helper that collects the fields of each record as strings, while the others
 * drive a reader themselves because they look at its return codes. The usual order is to set the
 * import parameters, open the file, then ask for names and kinds or read records until the code is
 * no longer zero. Field access refers to the record read last, and failures also leave messages in
 * the error object handed to the reader.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImportTestFiles.h"
#include "data/KVError.h"
#include "import/text/KVTextDatabase.h"

namespace {

// Passing 1 for names makes the first line supply the column names, while 0 makes it data. With
// consecutive set to 1 a run of separators counts as one, so "x,,y" gives two fields instead of
// three.
KVImportParameters params(const char* separators, int names = 1, int consecutive = 0,
                          char decimal = '.') {
    return KVImportParameters{separators, '"', decimal, 16, names, 1, consecutive};
}

// Splits every record of a file into its fields.
std::vector<std::vector<std::string>> records(const std::string& text,
                                              const KVImportParameters& p) {
    // Locals are destroyed in reverse order, so the reader goes first, while the error object it
    // points to and the directory holding its file still exist.
    ScratchDir dir;
    KVError error;
    KVTextDatabase reader(&error);
    reader.setImportParameters(p);
    EXPECT_EQ(reader.Open(dir.write("f.txt", text).c_str()), 0);
    std::vector<std::vector<std::string>> out;
    // Any nonzero code ends the loop, not just the end of the file, so a read error appears to the
    // caller as missing rows.
    while (reader.ReadCaseRecord() == 0) {
        out.emplace_back();
        for (int32_t i = 0; i < reader.GetFieldCount(); ++i)
            out.back().push_back(reader.GetField(i));
    }
    // Ragged records are kept as they are: each row has as many strings as that record had fields.
    return out;
}

using Rows = std::vector<std::vector<std::string>>;

} // namespace

TEST(TextReader, SplitsFieldsAsDocumented) {
    // Each case gives one file text and the rows it must split into. An empty field counts at the
    // start or in the middle of a line, but a separator at the very end adds none: ",a" gives two
    // fields and "a," gives one. Separators inside quotes are plain text, and with no separators
    // at all the whole line is one field.
    struct Case {
        const char* text;
        const char* separators;
        int consecutive;
        Rows rows;
    } cases[] = {
        {"x,,y\n", ",", 1, {{"x", "y"}}},
        {"x,,y\n", ",", 0, {{"x", "", "y"}}},
        {",a\n", ",", 0, {{"", "a"}}},
        {"a,\n", ",", 0, {{"a"}}},
        {"1,\"a,b\",2\n", ",", 0, {{"1", "a,b", "2"}}},
        {"1,\"a\"junk,2\n", ",", 0, {{"1", "a", "2"}}},
        {"a;b,c\n", ";,", 0, {{"a", "b", "c"}}},
        {"a;b,c|\"d|e\"|f;;g\n", ";,|", 1, {{"a", "b", "c", "d|e", "f", "g"}}},
        {"0123456789abcdef0123456789,\"x,y\",z\n",
         ",",
         0,
         {{"0123456789abcdef0123456789", "x,y", "z"}}},
        {"a,b\n", "", 0, {{"a,b"}}},
        // Every line end alike; empty lines are never records.
        {"a\r\nb\rc\n\n\nd", ",", 0, {{"a"}, {"b"}, {"c"}, {"d"}}},
    };
    // The names argument is 0, so the first line of each text is compared as data too.
    for (const Case& c : cases)
        EXPECT_EQ(records(c.text, params(c.separators, 0, c.consecutive)), c.rows) << c.text;
}

TEST(TextReader, QuotedFieldsHoldQualifiersAndLineBreaks) {
    // Inside quotes a doubled qualifier stands for one, so a line of four quotes is a field
    // holding a single quote. A line break there belongs to the value, and CR LF counts as one
    // break: "a", LF, LF, CR LF before the closing quote gives "a" and three LFs.
    struct Case {
        const char* text;
        Rows rows;
    } cases[] = {
        {"1,\"dit \"\"bonjour\"\", puis part\",2\n", {{"1", "dit \"bonjour\", puis part", "2"}}},
        {"\"\"\"\"\n\"\"\"a\"\"\"\n", {{"\""}, {"\"a\""}}},
        {"\"\",x\n", {{"", "x"}}},
        {"\"\"\"\n", {{"\"\n"}}}, // left open after a doubled qualifier, to the end
        // A line break inside quotes is one LF of the value, whatever the file uses.
        {"1,\"a\nb\",2\n3\n", {{"1", "a\nb", "2"}, {"3"}}},
        {"1,\"a\r\nb\",2\r\n3\r\n", {{"1", "a\nb", "2"}, {"3"}}},
        {"1,\"a\rb\",2\r3\r", {{"1", "a\nb", "2"}, {"3"}}},
        {"\"a\n\n\r\n\",b\n", {{"a\n\n\n", "b"}}},
        {"\"x,\ny\"\"\nz\",w\n", {{"x,\ny\"\nz", "w"}}},
        // As before: text around a quoted field is dropped, a quote reopens.
        {"ab\"cd\"ef,g\n", {{"cd", "g"}}},
        {"\"a\" \"b\",c\n", {{"b", "c"}}},
        {"plain,fields\nno,quotes\n", {{"plain", "fields"}, {"no", "quotes"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(records(c.text, params(",", 0)), c.rows) << c.text;

    // A quoted CR LF whose CR ends the reader's first 1 MB block and whose LF begins the next.
    const std::string filler(600000, 'f');
    // Sizes the second record so that its CR lands on index 1048575, the last byte of the first 1
    // MB. The filler line takes 600001 bytes and the opening a," takes 3, which leaves 447971 for
    // the x run. Splitting the bulk over two records also keeps each below the record length at
    // which reading fails.
    const std::string wide((1 << 20) - 1 - (filler.size() + 1) - 3, 'x');
    const std::string text = filler + "\na,\"" + wide + "\r\ny\"\nb\n";
    // Guards the arithmetic above: if the CR moved, the rows could still match without the block
    // boundary being exercised.
    ASSERT_EQ(text[(1 << 20) - 1], '\r');
    EXPECT_TRUE(records(text, params(",", 0)) == (Rows{{filler}, {"a", wide + "\ny"}, {"b"}}));
}

// Reads the names, then the data, then the names again on one open reader. The blank line between
// header and data must not shift anything.
TEST(TextReader, NamesKindsAndReadSize) {
    ScratchDir dir;
    KVError error;
    KVTextDatabase reader(&error);
    reader.setImportParameters(params(";"));
    ASSERT_EQ(reader.Open(dir.write("f.txt", "a;b\n\n1;2\n").c_str()), 0);
    int32_t count = 0;
    KVStrList names;
    T_KVList<int32_t> kinds;
    // Finding the kinds means looking at the data, yet the first data record must still be there
    // for ReadCaseRecord afterwards.
    ASSERT_EQ(reader.GetVarNames(&count, &names, &kinds), 0);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(names[0], "a");
    EXPECT_STREQ(names[1], "b");
    ASSERT_EQ(kinds.getCount(), 2);
    EXPECT_EQ(kinds[0], 2);
    EXPECT_EQ(kinds[1], 2);
    // Both "a;b" and "1;2" take 4 bytes with their line end; the blank line is not counted in.
    EXPECT_EQ(reader.GetReadSize(), 4);
    ASSERT_EQ(reader.ReadCaseRecord(), 0);
    EXPECT_STREQ(reader.GetField(1), "2");
    EXPECT_EQ(reader.ReadCaseRecord(), KVTextDatabase::kEnd);

    // A second read gives the same kinds, not kinds appended to the old ones.
    ASSERT_EQ(reader.GetVarNames(&count, &names, &kinds), 0);
    EXPECT_EQ(kinds.getCount(), 2);
    EXPECT_EQ(error.getMessages().getCount(), 0);
}

// Kind 2 is expected for whole numbers, 0 once a value has a decimal part, and 1 as soon as one
// value is not a number. One bad value decides the column: "1" followed by "abc" gives 1. Leading
// blanks are accepted and all-blank lines are ignored, but a trailing blank turns the column into
// text.
TEST(TextReader, GuessesKinds) {
    struct Case {
        const char* column; // the data lines of one column
        char decimal;
        int32_t kind;
    } cases[] = {
        {"1\n2\n", '.', 2},   {"1.5\n2\n", '.', 0}, {"1,5\n2\n", ',', 0}, {"1.5\n2\n", ',', 2},
        {"1\nabc\n", '.', 1}, {"1 \n2\n", '.', 1},  {" 1\n2\n", '.', 2},  {"1\n \n2\n", '.', 2},
        {"nan\n", '.', 1},    {"0x1F\n", '.', 1},   {"inf\n", '.', 1},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        KVError error;
        KVTextDatabase reader(&error);
        // A tab separates fields here so that "1,5" stays one value when the comma is the decimal
        // character.
        reader.setImportParameters(params("\t", 1, 0, c.decimal));
        ASSERT_EQ(reader.Open(dir.write("f.txt", std::string("v\n") + c.column).c_str()), 0);
        int32_t count;
        KVStrList names;
        T_KVList<int32_t> kinds;
        ASSERT_EQ(reader.GetVarNames(&count, &names, &kinds), 0) << c.column;
        EXPECT_EQ(kinds[0], c.kind) << c.column;
    }
}

// A name that is already taken, ignoring case, gets a number appended, starting at 2. "AGE"
// clashes with "Age" and becomes "AGE2"; the later "age2" then clashes with that new name and
// becomes "age22".
TEST(TextReader, MakesNamesUniqueIgnoringCase) {
    ScratchDir dir;
    KVError error;
    KVTextDatabase reader(&error);
    reader.setImportParameters(params(","));
    ASSERT_EQ(
        reader.Open(
            dir.write("f.txt", "\xEF\xBB\xBFid, ,\t,Age,AGE,age2,x\n1,2,3,4,5,6,7,8\n").c_str()),
        0);
    int32_t count;
    KVStrList names;
    T_KVList<int32_t> kinds;
    ASSERT_EQ(reader.GetVarNames(&count, &names, &kinds), 0);
    // The byte-order mark is dropped; blank names become F, F2; the record's extra field
    // makes no column.
    std::vector<std::string> expected = {"id", "F", "F2", "Age", "AGE2", "age22", "x"};
    ASSERT_EQ(count, 7);
    for (int32_t i = 0; i < count; ++i)
        EXPECT_EQ(names[i], expected[i]) << i;
    EXPECT_EQ(kinds.getCount(), 7);

    // Handles are zero-based column positions, looked up by name without regard to case: "age"
    // finds the fourth column, "ID" the first.
    T_KVList<int32_t> handles;
    KVStrList wanted;
    wanted.add("age");
    wanted.add("ID");
    ASSERT_EQ(reader.GetHandles(wanted, &handles), 0);
    EXPECT_EQ(handles[0], 3);
    EXPECT_EQ(handles[1], 0);
    wanted.add("nothing");
    // One unknown name makes the whole lookup fail, even though the other two exist, and leaves
    // one message.
    EXPECT_EQ(reader.GetHandles(wanted, &handles), 1);
    EXPECT_EQ(error.getMessages().getCount(), 1);
}

// Kinds must have one entry per name even when records are shorter than the header, because
// callers index both lists alike. Column c never gets a value and falls back to 2, while the x in
// column b makes that one 1.
TEST(TextReader, HeaderColumnsWithoutDataGetAKind) {
    ScratchDir dir;
    KVError error;
    KVTextDatabase reader(&error);
    reader.setImportParameters(params(","));
    ASSERT_EQ(reader.Open(dir.write("f.txt", "a,b,c\n1,x\n").c_str()), 0);
    int32_t count;
    KVStrList names;
    T_KVList<int32_t> kinds;
    ASSERT_EQ(reader.GetVarNames(&count, &names, &kinds), 0);
    ASSERT_EQ(kinds.getCount(), 3);
    EXPECT_EQ(kinds[0], 2);
    EXPECT_EQ(kinds[1], 1);
    EXPECT_EQ(kinds[2], 2);
}

TEST(TextReader, ReadsValues) {
    ScratchDir dir;
    KVError error;
    KVTextDatabase reader(&error);
    reader.setImportParameters(params(";", 0, 0, ','));
    ASSERT_EQ(
        reader.Open(dir.write("f.txt", "3,7;1,5;x;;2000-01-01;12:00;2000-01-01 18:00\n").c_str()),
        0);
    ASSERT_EQ(reader.ReadCaseRecord(), 0);
    int32_t i = 0;
    double d = 0;
    cstr text;
    // A whole-number read refuses a fraction instead of cutting it off.
    EXPECT_EQ(reader.GetValue(0, &i), 5); // the decimal comma is no integer
    EXPECT_EQ(reader.GetValue(1, &d), 0);
    EXPECT_DOUBLE_EQ(d, 1.5);
    EXPECT_EQ(reader.GetValue(2, &d), 5);
    EXPECT_EQ(reader.GetValue(3, &d), 5); // empty
    // A negative index has a code of its own, 1, whereas an index past the last field reports 5,
    // the same as an empty field.
    EXPECT_EQ(reader.GetValue(-1, &d), 1);
    EXPECT_EQ(reader.GetValue(9, &i), 5);
    // The last argument selects what is wanted: 4 a date, 5 a time, 6 both. Dates are day counts
    // and times are fractions of a day, so 18:00 on day 36526 is 36526.75.
    EXPECT_EQ(reader.GetValueDate(4, &d, 4), 0);
    EXPECT_DOUBLE_EQ(d, 36526);
    EXPECT_EQ(reader.GetValueDate(5, &d, 5), 0);
    EXPECT_DOUBLE_EQ(d, 0.5);
    d = 7;
    EXPECT_EQ(reader.GetValueDate(6, &d, 6), 0);
    EXPECT_DOUBLE_EQ(d, 36526.75);
    EXPECT_EQ(reader.GetValueDate(6, &d, 4), 0); // a date object keeps the day
    EXPECT_DOUBLE_EQ(d, 36526);
    EXPECT_EQ(reader.GetValueDate(4, &d, 5), 6); // no time in the text
    EXPECT_EQ(reader.GetValueDate(9, &d, 4), 5);
    // A marker value, to show that a failed date read leaves the output alone.
    d = 7;
    EXPECT_EQ(reader.GetValueDate(2, &d, 4), 6);
    EXPECT_DOUBLE_EQ(d, 7);
    EXPECT_EQ(reader.GetValue(2, &text), 0);
    EXPECT_STREQ(text, "x");
    EXPECT_EQ(reader.GetValue(9, &text), 5);
    // A failed text read does clear its output, which still held "x" from the read before.
    EXPECT_STREQ(text, "");
}

TEST(TextReader, BadInputGetsMessages) {
    // The first two cases sit on either side of the length limit: 999935 characters are read, one
    // more is an error. The third has a NUL byte inside the line, so its string is built with an
    // explicit length; otherwise it would end at "ab".
    struct Case {
        std::string text;
        int code; // of ReadCaseRecord on the first record
    } cases[] = {
        {std::string(999935, 'a') + "\n", 0},
        {std::string(999936, 'a') + "\n", KVTextDatabase::kReadError},
        {std::string("ab\0cd\n", 6), KVTextDatabase::kCorrupt},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        KVError error;
        KVTextDatabase reader(&error);
        reader.setImportParameters(params(",", 0));
        ASSERT_EQ(reader.Open(dir.write("f.txt", c.text).c_str()), 0);
        EXPECT_EQ(reader.ReadCaseRecord(), c.code);
        EXPECT_EQ(error.getMessages().getCount(), c.code ? 1 : 0);
    }
}

TEST(TextReader, OpenCloseAndParameterErrors) {
    ScratchDir dir;
    KVError error;
    KVTextDatabase reader(&error);
    EXPECT_EQ(reader.Open(dir.file("missing.txt").c_str()), KVTextDatabase::kOpen);
    EXPECT_EQ(reader.Open(dir.path().c_str()), KVTextDatabase::kOpen);
    // Closing with no file open is an error too, and makes the third message after the two failed
    // opens.
    EXPECT_EQ(reader.Close(), KVTextDatabase::kReadError);
    EXPECT_EQ(error.getMessages().getCount(), 3);

    // The comma is both a separator and the decimal character, which makes "1,2" ambiguous. Open
    // still succeeds; the conflict is reported when the names are asked for.
    reader.setImportParameters(params(",;", 1, 0, ','));
    ASSERT_EQ(reader.Open(dir.write("f.txt", "a,b\n1,2\n").c_str()), 0);
    int32_t count;
    KVStrList names;
    T_KVList<int32_t> kinds;
    EXPECT_EQ(reader.GetVarNames(&count, &names, &kinds), KVTextDatabase::kBadParameters);
    EXPECT_EQ(reader.Close(), 0);

    // An empty file with names in the first line ends at once.
    reader.setImportParameters(params(","));
    ASSERT_EQ(reader.Open(dir.write("e.txt", "").c_str()), 0);
    EXPECT_EQ(reader.GetVarNames(&count, &names, &kinds), KVTextDatabase::kEnd);
}

TEST(TextReader, RecordsOfAnyLengthAreRead) {
    ScratchDir dir;
    KVError error;
    KVTextDatabase reader(&error);
    reader.setImportParameters(params(",", 0));
    ASSERT_EQ(reader.Open(dir.write("f.txt", "1,2,3\n4,5,\n6\n7,8,9,10\n").c_str()), 0);
    // The second line, "4,5,", counts two fields because its trailing separator adds none. The
    // count must follow each record, growing again to 4 after the single field of the third.
    for (int32_t expected : {3, 2, 1, 4}) {
        ASSERT_EQ(reader.ReadCaseRecord(), 0);
        EXPECT_EQ(reader.GetFieldCount(), expected);
    }
    cstr text;
    EXPECT_EQ(reader.GetValue(3, &text), 0);
    EXPECT_STREQ(text.c(), "10");
    EXPECT_EQ(reader.GetValue(4, &text), KVTextDatabase::kNoData);
    EXPECT_STREQ(text.c(), "");
    EXPECT_EQ(reader.ReadCaseRecord(), KVTextDatabase::kEnd);
    EXPECT_EQ(error.getMessages().getCount(), 0);
}
