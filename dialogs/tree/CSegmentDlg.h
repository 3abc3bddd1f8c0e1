#pragma once
// "Segmented Records": the tests from the root down to a node, one a line, shown read-only and
// saved as a text file.
#include <QString>
#include <string>

#include "dialogs/tree/CTreeDialogBase.h"

class CSegmentDlg : public CTreeDialogBase {
    Q_OBJECT
public:
    explicit CSegmentDlg(QWidget* parent = nullptr);

    void DoDataExchange(CDataExchange* dx) override;
    // "Save...": asks for a file and writes the segment; the dialog ends unless the write failed.
    void OnOK() override;

    // The segment in the data's 8-bit text, lines separated by carriage return and line feed.
    std::string m_text;
};
