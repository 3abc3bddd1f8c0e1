/*
 * Lays out an About box whose picture is painted by hand beside a column of widgets. The
 * constructor loads the picture first, because its size sets the left margin and the minimum
 * height; OnInitDialog later fills in the version text and the name's font, and paintEvent draws
 * the picture in the space the margin kept free.
 */
#include "app/CAboutDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "platform/Bitmaps.h"
#include "platform/CProfileSection.h"
#include "platform/CommandIds.h"
#include "platform/VorelResources.h"

#ifndef VOREL_VERSION_MAJOR
#define VOREL_VERSION_MAJOR 1
#define VOREL_VERSION_MINOR 0
#endif

namespace {
constexpr int kTemplate = 9004;
}

CAboutDlg::CAboutDlg(QWidget* parent)
    : CDialog(kTemplate, parent), m_bitmap(LoadBitmapResource(212)) {
    setWindowTitle(VorelRes::DialogText(kTemplate, 0, "About Orevane"));
    auto* grid = new QGridLayout(this);
    // The picture is drawn at x = 10, so this leaves 10 pixels on its right as well: one 100 wide
    // ends at 110 and the widgets start at 120.
    grid->setContentsMargins(20 + m_bitmap.width(), 10, 10, 10);
    m_name = new QLabel(VorelRes::DialogText(kTemplate, 1250, "Orevane"), this);
    SetControlId(m_name, 1250);
    m_info = new QLabel(this);
    SetControlId(m_info, 1207);
    m_info->setTextFormat(Qt::PlainText);
    auto* placeholder = new QWidget(this);
    SetControlId(placeholder, Res::PicturePlaceholder);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(VorelRes::DialogText(kTemplate, 1, "OK"), QDialogButtonBox::AcceptRole)
        ->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAboutDlg::accept);
    grid->addWidget(m_name, 0, 0);
    grid->addWidget(m_info, 1, 0);
    grid->addWidget(placeholder, 2, 0);
    grid->addWidget(buttons, 3, 0);
    setMinimumHeight(m_bitmap.height() + 20);
}

QString CAboutDlg::VersionText() const {
    QString version;
    CProfileSection(QStringLiteral("Orevane")).ReadValue(QStringLiteral("Version"), version);
    // A Version value in the profile wins over the built-in numbers, which give "1.0" with the
    // defaults above.
    if (version.isEmpty())
        version = QStringLiteral("%1.%2").arg(VOREL_VERSION_MAJOR).arg(VOREL_VERSION_MINOR);
    QString text = VorelRes::String(Ids::AboutVersion);
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    // Only the first %s is filled; a text without one is kept as it is and shows no version.
    if (at >= 0) text.replace(at, 2, version);
    if (text.isEmpty()) text = VorelRes::StringItem(Ids::AboutTexts, 0, '|');
    return text + VorelRes::StringItem(Ids::AboutTexts, 3, '|');
}

bool CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_info->setText(VersionText());
    QFont bold(QStringLiteral("MS Sans Serif"));
    bold.setBold(true);
    bold.setPixelSize(8);
    m_name->setFont(bold);
    if (QWidget* placeholder = FindControl(this, Res::PicturePlaceholder)) placeholder->hide();
    return true;
}

void CAboutDlg::paintEvent(QPaintEvent* e) {
    CDialog::paintEvent(e);
    QPainter p(this);
    p.drawImage(10, 10, m_bitmap);
}
