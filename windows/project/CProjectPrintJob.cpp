/*
 * Prints the project description page by page. The streams made in OnBeginPrinting serve the page
 * steps and are dropped in OnEndPrinting.
 */
#include "windows/project/CProjectPrintJob.h"

#include "util/winpcostream.h"
#include "windows/project/CProjectPrintout.h"

CProjectPrintJob::CProjectPrintJob(KVProject* project, const KVPrintOptions& options)
    : m_project(project), m_options(options) {}

CProjectPrintJob::~CProjectPrintJob() = default;

void CProjectPrintJob::OnBeginPrinting(CPrintInfo& info) {
    m_streams =
        std::make_unique<CPrintoutStreams>(info, m_options.fontFace.c_str(), m_options.fontSize);
}

void CProjectPrintJob::OnPrepareDC(CPrintInfo& info) {
    m_streams->PrepareDC(info);
}

void CProjectPrintJob::OnPrint(CPrintInfo& info) {
    m_streams->BeginPage(info, m_project);
    // The text is written out only when there is no kept text to lay this page out from.
    if (!m_streams->ReplayPage()) CProjectPrintout(m_project).Print(m_options, m_streams->Out());
    m_streams->EndPage();
    // Checked after EndPage, so the page is finished off before the job is cancelled.
    if (CProjectPrintout::Stopped(m_streams->Out())) {
        m_stopped = true;
        PrintJob::Cancel();
    }
}

void CProjectPrintJob::OnEndPrinting(CPrintInfo&) {
    m_streams.reset();
}
