#pragma once
// The name of a tree node, for Rename Node: any text the data can hold, the empty one too.
#include <QString>
#include <string>

#include "dialogs/tree/CTreeDialogBase.h"

class CNodeLabelDlg : public CTreeDialogBase {
    Q_OBJECT
public:
    explicit CNodeLabelDlg(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    // Set before the run, read after OK.
    std::string m_label;

private:
    QString m_text;
};
