/*
 * Shows text from project code in Qt windows: a progress window between Begin and End, a yes, no
 * or cancel question, a file chooser and an error list. SetPos without an open progress window
 * does nothing, and End may be called twice.
 */
#include "app/CProjectServices.h"

#include <QFile>

#include "platform/CProgressDlg.h"
#include "platform/CPrompt.h"
#include "platform/DataText.h"
#include "platform/ErrorReport.h"

#include <string>

namespace {
constexpr unsigned kLoadingCaption = 107;
constexpr int kNoButtonTemplate = 214;
} // namespace

CProjectProgress::CProjectProgress() = default;

CProjectProgress::~CProjectProgress() {
    End();
}

// A window left open by an earlier Begin is closed first, so there is at most one; the first
// parameter is not used.
void CProjectProgress::Begin(const char*, const char* text) {
    End();
    m_dialog = std::make_unique<CProgressDlg>(kLoadingCaption);
    m_dialog->Create(nullptr, kNoButtonTemplate);
    m_dialog->SetText(DataToQString(text));
}

void CProjectProgress::SetPos(int percent) {
    if (m_dialog) m_dialog->SetPos(percent);
}

void CProjectProgress::End() {
    if (!m_dialog) return;
    m_dialog->DestroyWindow();
    m_dialog.reset();
}

int CProjectPrompt::AskYesNoCancel(const char* text, const char* fileName) {
    std::vector<std::string> files;
    if (fileName) files.emplace_back(fileName);
    return Prompt::MessageBox(MessageToQString(text, files), Prompt::YesNoCancel, Prompt::NoIcon);
}

cstr CProjectPrompt::LocateFile(const char* proposedName, const char* defaultExtension) {
    // File names are the file system's bytes: any name a folder holds can be chosen and stored.
    const QString chosen = Prompt::GetOpenFileName(
        QString(), QString(), QFile::decodeName(proposedName), DataToQString(defaultExtension));
    // An empty string tells the caller that no file was chosen.
    if (chosen.isEmpty()) return cstr();
    return cstr(QFile::encodeName(chosen).constData());
}

int CProjectPrompt::ReportErrors(KVError& errors) {
    return ReportErrorList(&errors);
}
