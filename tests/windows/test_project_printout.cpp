/*
 * Checks the text a project prints, in two ways. Most tests have CProjectPrintout write into a
 * string, either the whole description chosen by KVPrintOptions or a single part such as a setup
 * or the objects, and compare it with the expected lines. Two tests run a CProjectPrintJob through
 * PrintJob instead, one to read the words back out of the PDF and one to stop the job half way.
 * The output file and the busy hook are settings of PrintJob itself, so the fixture sets and
 * clears them around each test.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QPdfWriter>
#include <filesystem>
#include <sstream>

#include "data/KVIndPreferences.h"
#include "engine/KVIndMotor.h"
#include "platform/CPrintJob.h"
#include "tests/app/DocumentFixture.h"
#include "tests/support/PdfText.h"
#include "util/textefostream.h"
#include "windows/project/CProjectPrintJob.h"
#include "windows/project/CProjectPrintout.h"
#include "windows/project/KVPrintOptions.h"

namespace {

// Plain text of a printout: style orders dropped, a tab as two blanks.
std::string plain(const std::function<void(fostream&)>& write) {
    std::ostringstream text;
    // The stream writes into the string buffer beside it, so the result is taken from the buffer
    // after the callback has returned.
    textefostream out(text);
    write(out);
    return text.str();
}

struct PrintoutTest : doctest::DocumentTest {
    std::string pdf;
    void SetUp() override {
        doctest::DocumentTest::SetUp();
        pdf = path("print.pdf");
        PrintJob::SetOutputFile(QString::fromStdString(pdf));
    }
    void TearDown() override {
        // Both settings would otherwise last into the next test. The hook in
        // PrintingCanBeCancelled refers to a local counter that is gone once the test body
        // returns, so it is dropped before the base class tears down.
        PrintJob::SetOutputFile(QString());
        PrintJob::SetBusyHook({});
        doctest::DocumentTest::TearDown();
    }
    // Reads the file at the path given to PrintJob in SetUp, so it has something to read only
    // after a job has printed.
    std::string printed() const { return pdfText(pdf, ""); }
};

KVIndPreferences* currentSetup(CVorelDoc* doc) {
    return doc->GetProject()->GetMotor()->getPreferences();
}

std::string printout(CVorelDoc* doc, const KVPrintOptions& options) {
    return plain([&](fostream& out) { CProjectPrintout(doc->GetProject()).Print(options, out); });
}

TEST_F(PrintoutTest, PrintsTheProjectDescriptionToPdf) {
    CVorelDoc* doc = newProject();
    ASSERT_TRUE(doc);
    KVPrintOptions options;
    CProjectPrintJob job(doc->GetProject(), options);
    ASSERT_TRUE(PrintJob::Print(job));
    const std::string text = printed();
    for (const char* line :
         {"Objects Definition:", "colour(colour) Symbolic red, blue, green",
          "size(size) Real [1, 12]", "Model(s)", "Result(s)", "Picture(s)", "Building option(s)",
          "Standard", "Object to analyze: class", "First object(s) in tree: none",
          "colour; Include: yes", "Control", "Maximum depth: 4", "Chi2 test threshold: 0.1",
          "Algorithm for symbolic object to analyze: Gini", "Group nodes: yes"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // The page header is the data file's name, cut to the page's width: its end depends on how
    // long the build folder's path is, so only the test's own folder is looked for.
    EXPECT_NE(text.find("/PrintoutTest.PrintsTheProjectDescriptionToPdf/"), std::string::npos);
    EXPECT_EQ(prompts->requests.size(), 1u); // the print dialog, answered OK
}

TEST_F(PrintoutTest, EachChoicePrintsItsSectionOnly) {
    CVorelDoc* doc = newProject();
    ASSERT_TRUE(doc);
    KVPrintOptions options;
    // The fields left alone keep their defaults, and the exact comparison below shows what those
    // are: trees on, records off. From here one section is switched on at a time, with the one
    // before switched off.
    options.objects = options.buildingOptions = options.results = options.pictures = 0;
    // No tree: the title and nothing under it.
    EXPECT_EQ(printout(doc, options), "Model(s)\n\t");
    options.trees = 0;
    options.records = 1;
    EXPECT_EQ(printout(doc, options), "Records\nSelected Set\n\n");
    // The choice changes only the line under the title: "Selected Set" with the default, an empty
    // line with 1.
    options.recordsChoice = 1;
    EXPECT_EQ(printout(doc, options), "Records\n\n\n");
    options.records = 0;
    options.buildingOptions = 1;
    options.setups = 1;
    EXPECT_EQ(printout(doc, options), "Building option(s)\n\t");
}

TEST_F(PrintoutTest, ControlWithoutLimitsPrintsNone) {
    CVorelDoc* doc = newProject();
    ASSERT_TRUE(doc);
    KVIndPreferences* setup = currentSetup(doc);
    // A limit of 0 means no limit. With both limits at 0 the Control section has nothing to list,
    // so "none" has to stand directly before the next heading.
    setup->set(KVIndPreferences::kDepthLimit, int32_t(0));
    setup->set(KVIndPreferences::kExampleNumberLimit, int32_t(0));
    const std::string text =
        plain([&](fostream& out) { CProjectPrintout(doc->GetProject()).PrintSetup(setup, out); });
    EXPECT_NE(text.find("Control\nnone\nObjects Selection\n"), std::string::npos) << text;
}

TEST_F(PrintoutTest, ASetupWithoutObjectToAnalyzeTakesBothBranches) {
    CVorelDoc* doc = newProject();
    ASSERT_TRUE(doc);
    KVIndPreferences* setup = currentSetup(doc);
    // With -1 there is no object whose type could pick the numeric or the symbolic settings, so
    // the printout has to give both and leave the name empty.
    setup->set(KVIndPreferences::kConcept, int32_t(-1));
    setup->set(KVIndPreferences::kDepthLimit, int32_t(0));
    setup->set(KVIndPreferences::kPrePruneCalculation, int32_t(1));
    const std::string text =
        plain([&](fostream& out) { CProjectPrintout(doc->GetProject()).PrintSetup(setup, out); });
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // text begins.
    EXPECT_EQ(text.rfind("Object to analyze: \nPriority\n", 0), 0u) << text;
    EXPECT_NE(text.find("Pruning constant:"), std::string::npos) << text;             // numeric
    EXPECT_NE(text.find("Algorithm for symbolic object"), std::string::npos) << text; // symbolic
}

TEST_F(PrintoutTest, ListsOfDifferentLengthsAndIdsPastTheObjectsReadNothingOutside) {
    CVorelDoc* doc = newProject();
    ASSERT_TRUE(doc);
    KVIndPreferences* setup = currentSetup(doc);
    // Ids 0, 1 and 2 are colour, size and class; 7 lies past the last object and has to be printed
    // as the bare number. The weights and flags hold one entry each against four ids, so only
    // colour gets "Include: yes" and "unknown as value", and the other three fall back to
    // "Include: no".
    T_KVList<int32_t> objects;
    for (int32_t id : {0, 1, 2, 7})
        objects.push(id);
    T_KVList<double> weights;
    weights.push(1.0);
    T_KVList<int32_t> flags;
    flags.push(1);
    setup->set(KVIndPreferences::kAttributes, objects);
    setup->set(KVIndPreferences::kAttributesWeight, weights);
    setup->set(KVIndPreferences::kAttrUnknownIsValue, flags);
    setup->set(KVIndPreferences::kSortedAttributes, objects);
    const std::string text =
        plain([&](fostream& out) { CProjectPrintout(doc->GetProject()).PrintSetup(setup, out); });
    EXPECT_NE(text.find("First object(s) in tree: colour size class 7 \n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("colour; Include: yes; unknown as value\nsize; Include: no\nclass; "
                        "Include: no\n7; Include: no\n"),
              std::string::npos)
        << text;
}

TEST_F(PrintoutTest, ATimeObjectPrintsItsTypeAsDate) {
    auto c = doctest::columns();
    // Column 1 is size, which the default project prints as Real. Its values are replaced along
    // with its type, one for each of the 12 records.
    c[1].type = 5;
    c[1].values.assign(12, 0.25);
    const std::string data = path("times.vrd");
    ASSERT_TRUE(kvtest::writeDataFile(data, kvtest::makeDictionary(c), c));
    // The hook is kept outside this test, so it captures the path and the columns by copy.
    CVorelDoc::Hooks().importWizard = [data, c](CProjectDocument& d, QString* file, QString* name,
                                                int* build) {
        d.SetDictionary(new KVAttributeArray(kvtest::makeDictionary(c)));
        *file = QString::fromStdString(data);
        *name = QStringLiteral("class");
        *build = 0;
        return true;
    };
    // An empty path makes a new document, which gets its dictionary and data file from the hook
    // set above.
    auto* doc = qobject_cast<CVorelDoc*>(app->DocTemplate()->OpenDocumentFile(QString()));
    ASSERT_TRUE(doc);
    const std::string text =
        plain([&](fostream& out) { CProjectPrintout(doc->GetProject()).PrintObjects(out); });
    EXPECT_NE(text.find("size(size) Date ["), std::string::npos) << text;
    EXPECT_NE(text.find("\n ; "), std::string::npos) << text;
}

TEST_F(PrintoutTest, PrintingCanBeCancelled) {
    CVorelDoc* doc = newProject();
    ASSERT_TRUE(doc);
    KVPrintOptions options;
    options.setups = 2;
    int calls = 0;
    // The hook is called again and again while the job prints, and the fifth call cancels. The
    // bound of 20 below leaves room for a few more calls on the way out but not for the rest of
    // the description.
    PrintJob::SetBusyHook([&calls] {
        if (++calls == 5) PrintJob::Cancel();
    });
    CProjectPrintJob job(doc->GetProject(), options);
    PrintJob::Print(job);
    EXPECT_TRUE(job.Stopped());
    EXPECT_LT(calls, 20); // the description stopped at the line that was cancelled
}

} // namespace
