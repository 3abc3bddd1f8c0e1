// UTF-8 text files: fields converted to the data's text, and what it cannot hold refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ConversionRun.h"
#include "ImportTestFiles.h"
#include "data/KVAttributeArray.h"
#include "data/KVError.h"
#include "import/KVImportFactory.h"
#include "import/text/KVTextCharset.h"
#include "import/text/KVTextDatabase.h"
#include "import/text/KVTextImport.h"

namespace {

// KVUtf8ToDataText works in place on the caller's buffer. For example C3 82 carries 3 * 64 + 2 =
// C2 in hexadecimal, which is one byte in the data text, so the result is shorter than the input.
TEST(TextCharset, Utf8FieldsBecomeTheDataText) {
    struct Case {
        std::string in;
        KVTextHeld held;
        std::string out; // unchanged input when refused
    } cases[] = {
        {"plain", kKVTextHeld, "plain"},
        {"", kKVTextHeld, ""},
        {"\xC3\x82ge R\xC3\xA9sultat", kKVTextHeld, "\xC2ge R\xE9sultat"},
        {"\xE2\x82\xAC 5 \xE2\x80\x94 \xC5\x93", kKVTextHeld, "\x80 5 \x97 \x9C"}, // Windows-1252
        {"\xC3\xBF", kKVTextHeld, "\xFF"},
        {"\xE8\xA1\xA8", kKVTextNotHeld, "\xE8\xA1\xA8"},         // a CJK character
        {"a\xC2\x80z", kKVTextNotHeld, "a\xC2\x80z"},             // a C1 control
        {"a\xC2\x81z", kKVTextHeld, "a\x81z"},                    // unassigned in 1252
        {"\xF0\x9F\x98\x80", kKVTextNotHeld, "\xF0\x9F\x98\x80"}, // beyond 16 bits
        {"caf\xE9", kKVTextNotUtf8, "caf\xE9"},                   // Latin-1 bytes
        {"\xC0\xA9", kKVTextNotUtf8, "\xC0\xA9"},                 // overlong
        {"\xED\xA0\x80", kKVTextNotUtf8, "\xED\xA0\x80"},         // a surrogate
        {"end\xC3", kKVTextNotUtf8, "end\xC3"},                   // cut short
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        // A length that no case can give, so the empty text proves that 0 was really written.
        size_t length = 99;
        EXPECT_EQ(KVUtf8ToDataText(text.data(), text.size(), &length), c.held) << c.in;
        // The string keeps its old size after the conversion, so the result is read up to the NUL
        // that must end it: 14 bytes of "Âge Résultat" become 12 and a terminator.
        if (c.held == kKVTextHeld) {
            EXPECT_EQ(std::string(text.c_str()), c.out) << c.in;
            EXPECT_EQ(length, c.out.size()) << c.in;
        } else {
            // Here the whole buffer is compared. A refusal must leave all bytes alone, also those
            // before the character that caused it, as the a in front of the C1 control.
            EXPECT_EQ(text, c.out) << c.in;
        }
    }
}

TEST(TextCharset, UTF8IsProposedWhenTheFileShowsIt) {
    struct Case {
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"\xEF\xBB\xBF"
         "a,b\n1,2\n",
         true},                                                   // a byte-order mark
        {"Nom,\xC3\x82ge\nx,1\n", true},                          // a character of two bytes
        {"a,b\n1,2\n", false},                                    // ASCII only: nothing to tell
        {"Nom,\xC2ge\nx,1\n", false},                             // Windows-1252
        {"ok\xC3\xA9," + std::string(70000, 'x') + "\xE9", true}, // past the sample
        {std::string(65533, 'a') + "\xC3\xA9\xE2\x82\xAC", true}, // the last cut by the sample
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        // The sample is 65536 bytes. With 65533 letters and a two-byte character before it, the
        // three-byte character starts at the last sampled byte; being cut there must not count as
        // malformed. In the case before it, the bad byte stands at offset 70005 and is not seen.
        const std::string sample = c.bytes.substr(0, 64 * 1024); // what the file's test reads
        EXPECT_EQ(KVLooksLikeUtf8(sample.data(), sample.size()), c.utf8);
        EXPECT_EQ(KVFileLooksLikeUtf8(dir.write("f.csv", c.bytes).c_str()), c.utf8);
    }
    // A file that cannot be opened answers false, the same as plain ASCII, and is no separate
    // error to the caller.
    EXPECT_FALSE(KVFileLooksLikeUtf8(dir.file("absent.csv").c_str()));
}

// Opens a source with the UTF-8 charset but leaves reading the names to the test, since for some
// sources that read is what must fail.
struct Utf8Run : ConversionRun<KVTextImport> {
    explicit Utf8Run(const std::string& source) {
        CImportSettings s{kImportText, 0, "", CImportSettings::kNoTable};
        importer.reset(static_cast<KVTextImport*>(KVCreateDBImport(s, &error)));
        const KVImportParameters p{",", '"', '.', 16, 1, kKVUtf8Charset, 0};
        importer->getTextImportDatabase()->setImportParameters(p);
        importer->setOldDatabasePath(source.c_str());
        EXPECT_EQ(importer->openFile(source.c_str()), 0);
    }
    std::string messages() const {
        std::string all;
        for (int32_t i = 0; i < error.getMessages().getCount(); ++i)
            all += std::string(error.getMessages()[i]) + "|";
        return all;
    }
};

TEST(TextCharset, AUtf8FileImportsAsTheDataText) {
    ScratchDir dir;
    const std::string source =
        dir.write("u.csv", "\xEF\xBB\xBFNom,\xC3\x82ge,Ville,R\xC3\xA9sultat\n"
                           "L\xC3\xA9on,31,Li\xC3\xA8ge,re\xC3\xA7u\n"
                           "Zo\xC3\xAB,27,K\xC3\xB6ln,\xE2\x82\xAC\n");
    Utf8Run run(source);
    ASSERT_EQ(run.importer->readAttributes(), 0) << run.messages();
    // The reference stays on the importer's own array: reading fills names and types, and the
    // conversion later adds the value names looked at below.
    KVAttributeArray& a = *run.importer->getAttributeArray();
    ASSERT_EQ(a.names.getCount(), 4);
    EXPECT_STREQ(a.names[1], "\xC2ge");
    EXPECT_STREQ(a.names[3], "R\xE9sultat");
    EXPECT_EQ(a.types[1], 2); // still read as numbers
    ASSERT_EQ(run.convert(dir.file("u.vrd")), 0) << run.messages();
    // Values stand in the order of the file, already converted, so index 1 of the last object is
    // the euro sign as the single byte 80.
    ASSERT_EQ(a.valueNames[2]->getCount(), 2);
    EXPECT_STREQ((*a.valueNames[2])[0], "Li\xE8ge");
    EXPECT_STREQ((*a.valueNames[2])[1], "K\xF6ln");
    EXPECT_STREQ((*a.valueNames[3])[1], "\x80");
}

TEST(TextCharset, AValueTheDataTextCannotHoldIsRefusedByRecordAndObject) {
    struct Case {
        const char* why;
        std::string value;
        const char* said;
    } cases[] = {
        {"a CJK character", "\xE8\xA1\xA8", "Windows-1252 cannot hold"},
        {"Latin-1 bytes", "caf\xE9", "not UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        ScratchDir dir;
        const std::string source =
            dir.write("u.csv", "Nom,Ville\nL\xC3\xA9on,Li\xC3\xA8ge\nA\xC3\xAF,Paris\nZo\xC3\xAB," +
                                   c.value + "\n");
        // The line of names is not counted as a record: Léon is 1, Aï is 2 and Zoë, with the bad
        // value in Ville, is 3. The records before it are valid, so the number must come from real
        // counting.
        Utf8Run run(source);
        ASSERT_EQ(run.importer->readAttributes(), 0);
        EXPECT_NE(run.convert(dir.file("u.vrd")), 0);
        const std::string said = run.messages();
        EXPECT_NE(said.find("Record 3, object Ville"), std::string::npos) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(dir.files(), std::vector<std::string>{"u.csv"}); // nothing written
        // The Order Values dialog's gathering says it as well.
        run.error.clear();
        // The messages were cleared first, so the text found next can only come from this call.
        EXPECT_NE(run.importer->UpdateSymbolicValues("Ville"), 0);
        EXPECT_NE(run.messages().find("Record 3, object Ville"), std::string::npos);
    }
    // A name it cannot hold: the column is named in the message.
    ScratchDir dir;
    // The name itself cannot be shown, so the message gives the column's number, counted from 1.
    // The failure already comes with the names, before any record is read.
    Utf8Run run(dir.write("n.csv", "Nom,\xE8\xA1\xA8\nx,1\n"));
    EXPECT_NE(run.importer->readAttributes(), 0);
    EXPECT_NE(run.messages().find("Column 2"), std::string::npos) << run.messages();
}

TEST(TextCharset, ANSIFilesReadAsBefore) {
    ScratchDir dir;
    const std::string source = dir.write("a.csv", "Nom,Ville\nL\xE9on,Li\xE8ge\n");
    KVError error;
    KVTextDatabase reader(&error);
    reader.setImportParameters(KVImportParameters{",", '"', '.', 16, 1, 1, 0});
    ASSERT_EQ(reader.Open(source.c_str()), 0);
    // The names line has to be passed over first, or it would be read as the first record.
    ASSERT_EQ(reader.SkipVariables(), 0);
    ASSERT_EQ(reader.ReadCaseRecord(), 0);
    EXPECT_STREQ(reader.GetField(1), "Li\xE8ge");
    // With charset 1 the bytes go through unchanged, and E8, which is not valid UTF-8 here, still
    // counts as held.
    EXPECT_EQ(reader.FieldHeld(1), kKVTextHeld);
}

} // namespace
