#pragma once
#include "dialogs/import/CConvertPage.h"
#include "dialogs/import/DelimitedSchema.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class KVSpinCtrl;

// How a delimited text file is laid out; kept in the schema.ini beside the file.
class CConvertDParameters : public CConvertPage {
    Q_OBJECT
public:
    CConvertDParameters();
    void DoDataExchange(CDataExchange* dx) override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    int OnWizardBack() override;
    int OnWizardNext() override;

    void ReadSchema();
    // false: the layout was refused or could not be stored (message shown).
    bool WriteSchema();
    void SetParameters(const KVImportParameters& parameters);

    DelimitedLayout m_layout;
    bool m_previewLoaded = false;
    bool m_parametersSet = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSeparatorClicked(QCheckBox* box);
    void OnOtherClicked();
    void OnOtherLostFocus();
    void UpdateOther();

    QCheckBox *m_tab, *m_comma, *m_space, *m_semicolon, *m_other, *m_consecutive, *m_names;
    QLineEdit *m_otherEdit, *m_lines;
    QComboBox *m_charset, *m_decimal, *m_qualifier;
    KVSpinCtrl* m_spin;
    QPlainTextEdit* m_overview;
    DelimitedParameters m_given; // the reader keeps a copy of the separators
    QString m_unsavedSource;     // the source whose layout schema.ini could not take
};
