#pragma once
#include "platform/CProgressDlg.h"

class QLabel;
class QPushButton;

// The modeless dialog shown while trees are built: the count of nodes made and "Stop Now".
class CWorkInProgressDlg : public CDialog {
    Q_OBJECT
public:
    explicit CWorkInProgressDlg(unsigned captionId = 0);
    ~CWorkInProgressDlg() override;

    int Create(QWidget* parent = nullptr);
    bool DestroyWindow() override;
    bool OnInitDialog() override;
    void SetText(const QString& text);
    void OnOK() override {}
    void OnCancel() override {}
    void OnStopNow() { m_stop = 1; }

    // The engine's node-count callback: 1 stops.
    static int ProgressCallback(void* dialog, long nodesCreated);
    static QString CounterText(long nodesCreated);

    QLabel* Counter() const { return m_counter; }
    QPushButton* StopButton() const { return m_stopButton; }
    int StopFlag() const { return m_stop; }

private:
    COwnerLock m_lock;
    unsigned m_captionId;
    int m_stop = 0;
    QLabel* m_counter = nullptr;
    QPushButton* m_stopButton = nullptr;
};
