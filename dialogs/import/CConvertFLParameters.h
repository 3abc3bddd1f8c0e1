#pragma once
#include "dialogs/import/CConvertPage.h"
#include "dialogs/import/FixedSchema.h"

class CReportListCtrl;
class KVSpinCtrl;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The columns of a fixed-width text file, kept in the schema.ini beside the file.
class CConvertFLParameters : public CConvertPage {
    Q_OBJECT
public:
    CConvertFLParameters();
    void DoDataExchange(CDataExchange* dx) override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    int OnWizardNext() override;

    void ReadSchema();
    bool WriteSchema();
    void OnAdd();
    void OnRemove();
    void OnChange();
    void OnSelectionChanged();

    CReportListCtrl* List() const { return m_list; }
    std::vector<FixedColumn> Columns() const;

    FixedLayout m_layout; // the list holds the columns while the page is shown
    QString m_name, m_width, m_type;
    bool m_ready = false;

private:
    QCheckBox* m_names;
    QLineEdit *m_nameEdit, *m_widthEdit, *m_lines;
    QComboBox *m_charset, *m_decimal, *m_typeCombo;
    KVSpinCtrl *m_widthSpin, *m_linesSpin;
    QPushButton *m_add, *m_remove, *m_change;
    CReportListCtrl* m_list;
    QPlainTextEdit* m_overview;
};
