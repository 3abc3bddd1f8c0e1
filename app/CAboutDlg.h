#pragma once
#include "platform/CDialog.h"

class QLabel;

// The About box: version, legal lines and the product picture.
class CAboutDlg : public CDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    bool OnInitDialog() override;
    QString VersionText() const;
    QLabel* InfoLabel() const { return m_info; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLabel* m_info;
    QLabel* m_name;
    QImage m_bitmap;
};
