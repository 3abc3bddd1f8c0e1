#pragma once
// The print job of the project description over the choices it is given.
#include <memory>

#include "platform/CPrintJob.h"
#include "windows/project/KVPrintOptions.h"

class CPrintoutStreams;
class KVProject;

class CProjectPrintJob : public CPrintClient {
public:
    CProjectPrintJob(KVProject* project, const KVPrintOptions& options);
    ~CProjectPrintJob() override;
    void OnBeginPrinting(CPrintInfo& info) override;
    void OnPrepareDC(CPrintInfo& info) override;
    void OnPrint(CPrintInfo& info) override;
    void OnEndPrinting(CPrintInfo& info) override;
    // Set when a page stopped because the stream's stop flag was set.
    bool Stopped() const { return m_stopped; }

private:
    KVProject* m_project;
    KVPrintOptions m_options;
    std::unique_ptr<CPrintoutStreams> m_streams;
    bool m_stopped = false;
};
