/*
 * Drives a print client through a job on a printer, in a preview or into a PDF. Print and Preview
 * ask OnPreparePrinting first; PrintPages then calls OnBeginPrinting, OnPrepareDC and OnPrint page
 * by page, and OnEndPrinting. Output file, cancel flag and busy hook are shared by all jobs, so
 * jobs must not overlap. Cancel only sets the flag; the page loop and Busy read it.
 */
#include "platform/CPrintJob.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "platform/CPrompt.h"
#include "platform/KVSysPrintDialog.h"

namespace {
// A static inside a function is built on first use, so it is ready even for callers that run
// during start-up.
QString& outputFile() {
    static QString file;
    return file;
}
bool gCancelled = false;
std::function<void()>& busyHook() {
    static std::function<void()> hook;
    return hook;
}

// A job prints at the printer's own resolution; the PDF of the tests at 300 dpi.
void prepareOutput(QPrinter& printer) {
    if (outputFile().isEmpty()) return;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(outputFile());
    printer.setResolution(300);
}
} // namespace

namespace PrintJob {

void SetOutputFile(const QString& pdf) {
    outputFile() = pdf;
}

QString OutputFile() {
    return outputFile();
}

void Cancel() {
    gCancelled = true;
}

bool Cancelled() {
    return gCancelled;
}

void SetBusyHook(std::function<void()> hook) {
    busyHook() = std::move(hook);
}

// Called during a job: the hook runs first, so a Cancel it makes is answered in the same call.
// Events are pumped for repainting, but user input is held back. 1 means stop.
int Busy() {
    if (busyHook()) busyHook()();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return gCancelled ? 1 : 0;
}

int PrintPages(CPrintClient& client, QPrinter& printer, bool preview) {
    // Cleared here and again at the end, so a Cancel made outside a job does not stop the next
    // one.
    gCancelled = false;
    CPrintInfo info;
    info.printer = &printer;
    info.preview = preview;
    // Qt gives page 0 when no range is set; the defaults of CPrintInfo then stand.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        info.pages.fromPage = unsigned(printer.fromPage());
        info.pages.toPage = unsigned(printer.toPage());
    }
    QPainter painter;
    // Fails before any client call, so no OnEndPrinting is owed.
    if (!painter.begin(&printer)) return 0;
    info.painter = &painter;
    client.OnBeginPrinting(info);
    int printed = 0;
    bool first = true;
    // Counts from page 1 even when the range starts later. For pages 3 to 5, pages 1 and 2 get
    // OnPrepareDC but no OnPrint, and the answer is 3.
    for (unsigned page = 1; page <= info.pages.toPage && info.continuePrinting && !gCancelled;
         ++page) {
        info.pages.currentPage = page;
        client.OnPrepareDC(info);
        if (!info.continuePrinting) break;
        if (page < info.pages.fromPage) continue;
        // The painter starts on a fresh page, so a new one is needed only from the second printed
        // page on; for 3 to 5 that is before 4 and 5.
        if (!first) printer.newPage();
        first = false;
        client.OnPrint(info);
        ++printed;
    }
    client.OnEndPrinting(info);
    // Must come before painter.end(), which would finish the job and send it.
    if (gCancelled) printer.abort();
    painter.end();
    gCancelled = false;
    return printed;
}

bool Print(CPrintClient& client, QWidget* owner) {
    QPrinter printer(QPrinter::HighResolution);
    prepareOutput(printer);
    CPrintInfo prepare;
    prepare.printer = &printer;
    if (!client.OnPreparePrinting(prepare)) return false;
    KVSysPrintDialog dialog(false, 0x40004, owner, &printer);
    if (dialog.Run() != 1) return false;
    prepareOutput(printer); // the dialog may have chosen another printer
    return PrintPages(client, printer, false) > 0;
}

bool AskPrinter(QPrinter& printer, bool setupOnly, QWidget* owner) {
    prepareOutput(printer);
    KVSysPrintDialog dialog(setupOnly, 0, owner, &printer);
    if (dialog.Run() != 1) return false;
    // Set again, since the dialog can change the printer's settings.
    prepareOutput(printer);
    return true;
}

bool Preview(CPrintClient& client, QWidget* owner) {
    QPrinter printer(QPrinter::HighResolution);
    prepareOutput(printer);
    CPrintInfo prepare;
    prepare.printer = &printer;
    prepare.preview = true;
    if (!client.OnPreparePrinting(prepare)) return false;
    if (!outputFile().isEmpty()) {
        // Tests: the preview's pages are the printout's, drawn into the PDF.
        if (Prompt::PrintDialog(QStringLiteral("Print Preview"), nullptr) != Prompt::IdOK)
            return false;
        return PrintPages(client, printer, true) > 0;
    }
    // Answers true once the preview closes, whether or not anything was printed from it.
    MakePreview(client, printer, owner)->exec();
    return true;
}

std::unique_ptr<QPrintPreviewDialog> MakePreview(CPrintClient& client, QPrinter& printer,
                                                 QWidget* owner) {
    auto dialog = std::make_unique<QPrintPreviewDialog>(&printer, owner);
    // Each paint request runs the whole job again, so the client must be able to print repeatedly.
    // Client and printer are not owned and must outlive the dialog.
    QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested,
                     [&client](QPrinter* p) { PrintPages(client, *p, true); });
    return dialog;
}

} // namespace PrintJob
