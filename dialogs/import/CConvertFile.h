#pragma once
#include "dialogs/import/CConvertPage.h"

class QLineEdit;

// The file that holds the source.
class CConvertFile : public CConvertPage {
    Q_OBJECT
public:
    CConvertFile();
    void DoDataExchange(CDataExchange* dx) override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    void OnBrowse();

    QString m_strFileName;

private:
    QLineEdit* m_edit;
};

// Never shown: no kind of source reaches an ODBC data source through the wizard.
class CConvertOdbc : public CConvertPage {
    Q_OBJECT
public:
    CConvertOdbc();
    bool OnSetActive() override;
};

// The table of a source that holds several.
class CConvertTable : public CConvertPage {
    Q_OBJECT
public:
    CConvertTable();
    bool OnSetActive() override;
    bool OnKillActive() override;

private:
    class QListWidget* m_list;
};
