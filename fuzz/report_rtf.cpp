// Reads arbitrary bytes as a report's rich text into a text document, as the report window
// does with a text from a project file: it must never fail or hang, and what the window writes
// back must read again to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QGuiApplication>
#include <QTextDocument>

#include "windows/rules/RtfReader.h"
#include "windows/rules/RtfWriter.h"

namespace {
QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "fuzz_report_rtf";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    application();
    QTextDocument first;
    RtfText::Read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &first);
    const QByteArray written = RtfText::Write(first);
    QTextDocument second;
    RtfText::Read(written, &second);
    // The first write may drop what cannot be stored (control characters); from then on the
    // text holds.
    const QByteArray again = RtfText::Write(second);
    QTextDocument third;
    RtfText::Read(again, &third);
    if (third.toPlainText() != second.toPlainText() || RtfText::Write(third) != again) std::abort();
    return 0;
}
