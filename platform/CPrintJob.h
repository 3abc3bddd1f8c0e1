#pragma once
// The printing of every window that prints: a client prepares (its own dialogs first), begins,
// prints each page and ends; the job runs the print dialog or the preview around it. Pages go
// through QPrinter; with an output file set (tests), every job prints to that PDF instead, and
// the print and preview dialogs are answered through the prompt service.
#include <QString>
#include <functional>
#include <memory>

#include "util/winpcbuf.h"

class QPainter;
class QPrintPreviewDialog;
class QPrinter;
class QWidget;

struct CPrintInfo {
    QPrinter* printer = nullptr;
    QPainter* painter = nullptr; // open while the job runs
    winpcPrintInfo pages;        // page range and the page being printed (pages.currentPage)
    bool preview = false;
    // The client sets it false when its last page is printed; the job also stops at toPage.
    bool continuePrinting = true;
};

class CPrintClient {
public:
    virtual ~CPrintClient() = default;
    // Before the print dialog (the preview has none): false cancels the job.
    virtual bool OnPreparePrinting(CPrintInfo&) { return true; }
    virtual void OnBeginPrinting(CPrintInfo&) {}
    // Before each page: clears continuePrinting when the page does not exist.
    virtual void OnPrepareDC(CPrintInfo&) {}
    // One page, pages.currentPage; the painter is on that page.
    virtual void OnPrint(CPrintInfo& info) = 0;
    virtual void OnEndPrinting(CPrintInfo&) {}
};

namespace PrintJob {
// Prepares, asks the print dialog, then prints; false when cancelled or failed.
bool Print(CPrintClient& client, QWidget* owner = nullptr);
// Prepares, then shows the pages in the preview window (the window's Print prints them).
bool Preview(CPrintClient& client, QWidget* owner = nullptr);
// The preview window over the printer, its pages drawn by the client whenever it asks for
// them; Preview runs it. Tests build its pages without running it.
std::unique_ptr<QPrintPreviewDialog> MakePreview(CPrintClient& client, QPrinter& printer,
                                                 QWidget* owner = nullptr);
// The print dialog (or, with setupOnly, the print-setup dialog) over a printer the caller
// keeps, so its choices last from one job to the next; false when cancelled.
bool AskPrinter(QPrinter& printer, bool setupOnly, QWidget* owner = nullptr);
// The page loop alone over a printer that is ready: answers the number of pages printed.
int PrintPages(CPrintClient& client, QPrinter& printer, bool preview);

// Tests: every job prints to this PDF (empty: the real printer and dialogs).
void SetOutputFile(const QString& pdf);
QString OutputFile();

// Cancelling: Cancel() asks the running job to stop after the page it prints; Busy() is the
// busy callback of the printing streams (pumps events, answers 1 once cancelled).
void Cancel();
bool Cancelled();
int Busy();
// Tests: called by Busy() before it answers; may call Cancel().
void SetBusyHook(std::function<void()> hook);
} // namespace PrintJob
