#pragma once
// The project model's progress display and questions, over the progress dialog and the prompt
// service.
#include <memory>

#include "project/KVProjectServices.h"

class CProgressDlg;

// The progress dialog without a button (template 214).
class CProjectProgress : public KVProjectProgress {
public:
    CProjectProgress();
    ~CProjectProgress() override;
    void Begin(const char* caption, const char* text) override;
    void SetPos(int percent) override;
    void End() override;

private:
    std::unique_ptr<CProgressDlg> m_dialog;
};

class CProjectPrompt : public KVProjectPrompt {
public:
    int AskYesNoCancel(const char* text, const char* fileName) override;
    cstr LocateFile(const char* proposedName, const char* defaultExtension) override;
    int ReportErrors(KVError& errors) override;
};
