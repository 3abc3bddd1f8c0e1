// Times the report window over a report of about a mebibyte, the longest a project keeps:
// reading its rich text, laying it out in the window's text control, and writing it back.
//   bench_report_window [--rows N]
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QByteArray>
#include <QTextDocument>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchHelpers.h"
#include "windows/rules/CReportView.h"
#include "windows/rules/RtfReader.h"
#include "windows/rules/RtfWriter.h"

namespace {
// A rules report as the generator writes it: the criteria, the headings, then one row a node
// with its rule one test a line.
QByteArray report(int rows) {
    std::string t = "{\\rtf1\\ansi\\deff0\\deftab1440{\\fonttbl{\\f0\\froman\\fcharset0 Times New "
                    "Roman;}\n{\\f1\\ftech\\fcharset2 Symbol;}\n}\\f0 \\f0 \\plain\\fs20 \\pard "
                    "\\tx1134Classify tree nodes according to the criteria:\n\\par ";
    t += "\\b Object:\\tab \\plain\\fs20 class\n\\par \\b Value:\\tab \\plain\\fs20 yes\n\\par ";
    t += "\\pard \\brdrt\\brdrs\\brdrw15\\brsp20 \\tqc\\tx1134\\tqc\\tx2552 ";
    for (int i = 0; i < rows; ++i) {
        t += std::to_string(i % 100) + ".5\\tab " + std::to_string(1000 + i) +
             "\\tab x <= " + std::to_string(i) +
             "\n\\par \\tab \\tab Gr\\'f6\\'dfe > 3\\plain\\fs20 \n\\par ";
    }
    t += "}\n";
    return QByteArray(t.data(), qsizetype(t.size()));
}
} // namespace

int main(int argc, char** argv) {
    int rows = 17000;
    for (int i = 1; i + 1 < argc; i += 2)
        if (!std::strcmp(argv[i], "--rows")) rows = std::atoi(argv[i + 1]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QByteArray rtf = report(rows);
    std::vector<double> read, shown, written;
    size_t back = 0;
    for (int run = 0; run < 5; ++run) {
        auto t = std::chrono::steady_clock::now();
        auto* document = new QTextDocument;
        RtfText::Read(rtf, document);
        read.push_back(bench::seconds(t));
        t = std::chrono::steady_clock::now();
        CReportEdit edit;
        edit.resize(800, 600);
        edit.setDocument(document);
        document->documentLayout()->documentSize();
        edit.grab();
        shown.push_back(bench::seconds(t));
        t = std::chrono::steady_clock::now();
        back = size_t(RtfText::Write(*document).size());
        written.push_back(bench::seconds(t));
        edit.setDocument(nullptr);
        delete document;
    }
    std::printf("report %lld bytes, %d rows: read %.3f s, laid out and drawn %.3f s, written "
                "back %.3f s (%zu bytes), peak %ld MB\n",
                static_cast<long long>(rtf.size()), rows, bench::median(read), bench::median(shown),
                bench::median(written), back, bench::peakMB());
    return 0;
}
