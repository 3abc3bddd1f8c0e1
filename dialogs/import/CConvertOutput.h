#pragma once
#include "dialogs/import/CConvertPage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// The object to analyze and whether a model is built at once.
class CConvertOutput : public CConvertPage {
    Q_OBJECT
public:
    CConvertOutput();
    void DoDataExchange(CDataExchange* dx) override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnWizardFinish() override;

    QString m_objectName;
    int m_build = 0;
    QComboBox* Combo() const { return m_combo; }

private:
    QComboBox* m_combo;
    QCheckBox* m_buildBox;
};

// The name of the new project, from which the data file's follows.
class CConvertProject : public CConvertPage {
    Q_OBJECT
public:
    CConvertProject();
    void DoDataExchange(CDataExchange* dx) override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnWizardFinish() override;
    void OnBrowse();

    int m_nameNotBrowsed = 1;
    QString m_projectName;

private:
    QString m_shownName; // the name as the page last put it in the field
    QLineEdit* m_edit;
};
