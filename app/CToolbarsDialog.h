/*
 * Declares the toolbar dialog, whose public int members carry the choices in and out as 0 or 1
 * around a run of the dialog.
 */
#pragma once
#include <QStringList>

#include "platform/CPictureDialog.h"

class QCheckBox;
class QListWidget;

// Shows and hides the three toolbars and switches their tooltips.
class CToolbarsDialog : public CPictureDialog {
    Q_OBJECT
public:
    explicit CToolbarsDialog(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    QListWidget* CheckList() const { return m_list; }
    QCheckBox* ToolTipsBox() const { return m_toolTipsBox; }

    QStringList m_names;
    int m_showToolTips = 1;
    int m_mineShown = 1;
    int m_modelShown = 1;
    int m_standardShown = 1;

private:
    // Both controls are children of the dialog, so Qt deletes them with it.
    QListWidget* m_list;
    QCheckBox* m_toolTipsBox;
};
