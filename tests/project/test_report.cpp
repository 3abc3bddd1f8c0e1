/*
 * Checks the binary record of a report, which is a version word, name, kind and text in that
 * order, and the codes and messages given when reading or generating fails. One helper builds
 * records field by field, including ones a report would not write itself, and the other reads such
 * bytes into a report. The last test swaps the message tables for those of a language library and
 * back.
 */
#include "data/KVBinStream.h"
#include "data/KVError.h"
#include "data/KVMessageTables.h"
#include "project/KVReport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sstream>
#include <string>

namespace {

// The order of the writes is the format. Version and kind are parameters so that a test can
// produce records the reader must refuse.
std::string record(int32_t version, const std::string& name, int32_t kind,
                   const std::string& text) {
    std::ostringstream out(std::ios::binary);
    KVBinStream s(&out);
    s.write(version);
    s.write(cstr(name.c_str()));
    s.write(kind);
    s.write(cstr(text.c_str()));
    return out.str();
}

int readRecord(KVReport& report, const std::string& bytes) {
    std::istringstream in(bytes, std::ios::binary);
    KVBinStream s(&in);
    return report.read(s);
}

TEST(Report, RecordRoundTripsByteForByte) {
    KVError error;
    KVReport report(&error, 0, "Rules 1");
    report.setText("{\\rtf1 x}");
    std::ostringstream out(std::ios::binary);
    KVBinStream s(&out);
    ASSERT_EQ(report.write(s), 0);
    const std::string bytes = out.str();
    EXPECT_EQ(bytes, record(0x100, "Rules 1", 0, "{\\rtf1 x}"));
    // The length is given because the literal contains zero bytes. The version 0x100 is stored low
    // byte first, followed by 7, the length of "Rules 1".
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x00\x01\x00\x00\x07\x00\x00\x00", 8));

    KVReport back(&error);
    ASSERT_EQ(readRecord(back, bytes), 0);
    EXPECT_STREQ(back.getName(), "Rules 1");
    EXPECT_STREQ(back.getText().c(), "{\\rtf1 x}");
    std::unique_ptr<KVReport> copy(back.clone());
    EXPECT_STREQ(copy->getText().c(), "{\\rtf1 x}");
    EXPECT_FALSE(error.hasError());
}

TEST(Report, VersionWordsAndKinds) {
    // Code 3 stands for a version of 0x200 or above, code 2 for a kind other than 0. The word is
    // judged as unsigned, so -1 counts as a very high version, not a low one.
    struct Case {
        int32_t version, kind;
        int code;
        const char* message;
    } cases[] = {
        {0x000, 0, 0, nullptr},
        {0x1FF, 0, 0, nullptr},
        {0x200, 0, 3, "This version of Orevane cannot handle this new rules format."},
        {0x100, 1, 2, "Invalid rules format."},
        // The whole word is the version: no byte of a newer one is overlooked.
        {0x10100, 0, 3, "This version of Orevane cannot handle this new rules format."},
        {-1, 0, 3, "This version of Orevane cannot handle this new rules format."},
    };
    for (const Case& c : cases) {
        KVError error;
        KVReport report(&error, 0, "kept");
        EXPECT_EQ(readRecord(report, record(c.version, "R", c.kind, "t")), c.code) << c.version;
        if (c.message) {
            EXPECT_STREQ(error.getFatalMessage(), c.message);
            // The kind comes after the name in the record, so the reader must hold the new name
            // back until the kind has been accepted.
            EXPECT_STREQ(report.getName(), "kept");
        } else {
            EXPECT_FALSE(error.hasError());
        }
    }
}

TEST(Report, EveryTruncationFailsWithoutMessage) {
    const std::string bytes = record(0x100, "Rules 1", 0, "text");
    // Cuts the record at each length from empty to one byte short. The code is the same as for a
    // wrong kind, but here no message is set.
    for (size_t n = 0; n < bytes.size(); ++n) {
        KVError error;
        KVReport report(&error);
        EXPECT_EQ(readRecord(report, bytes.substr(0, n)), 2) << n;
        EXPECT_FALSE(error.hasError());
    }
}

// The reader takes no string above 1 MiB: such a record is refused whole, before any byte.
TEST(Report, TooLongTextWritesNothing) {
    KVError error;
    KVReport report(&error, 0, "Rules 1");
    report.setText(std::string(size_t(KVBinStream::kMaxString) + 1, 'x').c_str());
    std::ostringstream out(std::ios::binary);
    KVBinStream s(&out);
    EXPECT_EQ(report.write(s), KVBinStream::kStringTooLong);
    EXPECT_TRUE(out.str().empty());
    // Exactly the maximum length is accepted. The same stream can be used again because the
    // refused write left it empty.
    report.setText(std::string(size_t(KVBinStream::kMaxString), 'x').c_str());
    EXPECT_EQ(report.write(s), 0);
    KVReport back(&error);
    EXPECT_EQ(readRecord(back, out.str()), 0);
    EXPECT_EQ(back.getText().len(), KVBinStream::kMaxString);
}

TEST(Report, PlainReportCannotGenerate) {
    KVError error;
    KVReport report(&error);
    // The base class has no content to generate, so it returns 1 and sets a fatal message.
    EXPECT_EQ(report.generate(), 1);
    EXPECT_STREQ(error.getFatalMessage(), "Cannot create report.");
}

} // namespace

// The results' messages are replaced by a language library like every other table.
TEST(ReportMessages, ALanguageLibraryReplacesThem) {
    void* module = INDLoadLanguageLibrary(KV_TEST_BINARY_DIR "/lang", "FR");
    ASSERT_NE(module, nullptr);
    INDSetMessagesDLL(module, "FR");
    KVError french;
    KVReport report(&french, 0, "kept");
    EXPECT_EQ(readRecord(report, record(0x200, "R", 0, "t")), 3);
    // The tables are reset before the library is unloaded, so that no message is looked up in it
    // afterwards. The French text is compared after dlclose, so the error must hold its own copy.
    INDResetMessages();
    dlclose(module);
    EXPECT_STREQ(french.getFatalMessage(), "Version trop ancienne pour ce format.");
    KVError english;
    KVReport again(&english, 0, "kept");
    EXPECT_EQ(readRecord(again, record(0x200, "R", 0, "t")), 3);
    EXPECT_STREQ(english.getFatalMessage(),
                 "This version of Orevane cannot handle this new rules format.");
}
