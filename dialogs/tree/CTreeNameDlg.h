#pragma once
// The name of a tree, for Rename Tree: refused when empty or when another tree of the project
// has it, ignoring case.
#include <QString>
#include <string>

#include "dialogs/tree/CTreeDialogBase.h"

class KVIndTree;
class KVProject;

class CTreeNameDlg : public CTreeDialogBase {
    Q_OBJECT
public:
    CTreeNameDlg(KVProject* project, KVIndTree* tree, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

    const std::string& OpeningName() const { return m_opening; }
    // Read after OK.
    const std::string& EditedName() const { return m_name; }

private:
    KVProject* m_project;
    KVIndTree* m_tree;
    std::string m_opening;
    std::string m_name;
    QString m_text;
};
