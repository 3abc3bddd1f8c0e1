/*
 * Shows how many tree nodes have been made while the engine works, and carries the user's wish to
 * stop back to it. Create takes the owner lock and opens the window modeless. The engine then
 * calls ProgressCallback with the dialog as its untyped argument; that writes the count, lets
 * waiting messages run and returns the stop flag. The button only sets the flag, so the work goes
 * on until the engine acts on the returned 1.
 */
#include "platform/CWorkInProgressDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/CommandIds.h"
#include "platform/DataText.h"
#include "platform/VorelResources.h"
#include "util/KVStrList.h"
#include "util/cstr.h"

namespace {
constexpr int kTemplate = 160;

// Loaded once, by the first dialog, and kept for the program's life.
KVStrList& counterTexts() {
    static KVStrList texts;
    static bool loaded = false;
    if (!loaded) {
        texts.loadString(Ids::NodeCounter, ',');
        loaded = true;
    }
    return texts;
}
} // namespace

CWorkInProgressDlg::CWorkInProgressDlg(unsigned captionId)
    : CDialog(kTemplate, nullptr), m_captionId(captionId ? captionId : Ids::WorkCaption) {
    counterTexts();
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(VorelRes::DialogText(kTemplate, 0, "Work in progress"));
    auto* layout = new QVBoxLayout(this);
    m_counter = new QLabel(this);
    SetControlId(m_counter, 1081);
    m_counter->setAlignment(Qt::AlignCenter);
    auto* fixed =
        new QLabel(VorelRes::DialogText(kTemplate, -1,
                                        "Press 'Stop Now' to display the tree developed so far:"),
                   this);
    fixed->setAlignment(Qt::AlignCenter);
    m_stopButton = new QPushButton(VorelRes::DialogText(kTemplate, 1082, "Stop Now"), this);
    SetControlId(m_stopButton, 1082);
    m_stopButton->setDefault(true);
    connect(m_stopButton, &QPushButton::clicked, this, [this] { OnStopNow(); });
    layout->addWidget(m_counter);
    layout->addWidget(fixed);
    layout->addWidget(m_stopButton, 0, Qt::AlignHCenter);
}

CWorkInProgressDlg::~CWorkInProgressDlg() {
    if (IsCreated()) DestroyWindow();
}

// Answers 1 only for a window made by this call; one already open and a failed creation both give
// 0. The parent serves the lock alone, and a failed creation gives the lock back.
int CWorkInProgressDlg::Create(QWidget* parent) {
    if (IsCreated()) return 0;
    m_lock.Lock(parent);
    if (!CDialog::CreateModeless(nullptr)) {
        m_lock.Unlock();
        return 0;
    }
    return 1;
}

bool CWorkInProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Replaces the template's title, set in the constructor, with the numbered caption.
    setWindowTitle(VorelRes::String(m_captionId));
    return true;
}

bool CWorkInProgressDlg::DestroyWindow() {
    m_lock.Unlock();
    return CDialog::DestroyWindow();
}

void CWorkInProgressDlg::SetText(const QString& text) {
    // Only a changed text is set, so the line does not flicker.
    if (m_counter->text() != text) m_counter->setText(text);
}

// A count of 0 or 1 gives the first text, while 5 is formatted into the second. A list with a
// single text shows it for every count, and an empty list gives an empty string.
QString CWorkInProgressDlg::CounterText(long nodesCreated) {
    KVStrList& texts = counterTexts();
    if (nodesCreated > 1 && texts.getCount() > 1) {
        cstr text;
        text.format(texts[1], nodesCreated);
        return DataToQString(text.c());
    }
    return texts.getCount() > 0 ? DataToQString(texts[0]) : QString();
}

int CWorkInProgressDlg::ProgressCallback(void* dialog, long nodesCreated) {
    auto* dlg = static_cast<CWorkInProgressDlg*>(dialog);
    dlg->SetText(CounterText(nodesCreated));
    // A click handled here sets m_stop before the next line reads it, so this same call reports
    // it. The dialog must still exist when the pumping ends.
    PumpMessages();
    return dlg->m_stop;
}
