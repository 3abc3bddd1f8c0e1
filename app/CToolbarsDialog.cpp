/*
 * Builds the dialog that ticks which of three toolbars are shown and whether tooltips appear. The
 * caller sets the public int members before the dialog runs and reads them afterwards. The
 * constructor makes the controls, OnInitDialog fills the checklist from the members, and OnOK
 * copies the ticks back, while DoDataExchange carries the tooltip box in both directions. The row
 * order standard, model, mine is shared by the name string, OnInitDialog and OnOK and must change
 * in all three together.
 */
#include "app/CToolbarsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "platform/CShellServices.h"
#include "platform/CommandIds.h"
#include "platform/VorelResources.h"

namespace {
constexpr int kTemplate = 249;
}

CToolbarsDialog::CToolbarsDialog(QWidget* parent) : CPictureDialog(kTemplate, parent, 243) {
    // One comma-separated text holds the row names; its first part labels row 0, which stands for
    // m_standardShown.
    m_names = VorelRes::String(Ids::ToolbarNames).split(QLatin1Char(','));
    setWindowTitle(VorelRes::DialogText(kTemplate, 0, "Toolbars"));
    auto* grid = new QGridLayout(this);
    auto* picture = new QWidget(this);
    SetControlId(picture, Res::PicturePlaceholder);
    picture->setFixedSize(48, 48);
    grid->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
    auto* label = new QLabel(VorelRes::DialogText(kTemplate, -1, "&Toolbars:"), this);
    grid->addWidget(label, 0, 1);
    m_list = new QListWidget(this);
    label->setBuddy(m_list); // Alt+T goes to the list
    SetControlId(m_list, 1212);
    grid->addWidget(m_list, 1, 1);
    m_toolTipsBox = new QCheckBox(VorelRes::DialogText(kTemplate, 1021, "&Show Tooltips"), this);
    SetControlId(m_toolTipsBox, 1021);
    grid->addWidget(m_toolTipsBox, 2, 1);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok =
        buttons->addButton(VorelRes::DialogText(kTemplate, 1, "OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(VorelRes::DialogText(kTemplate, 2, "Cancel"), QDialogButtonBox::RejectRole);
    auto* help = buttons->addButton(VorelRes::DialogText(kTemplate, Cmd::Help, "&Help"),
                                    QDialogButtonBox::HelpRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CToolbarsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CToolbarsDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { Shell::ShowHelp(kTemplate); });
    grid->addWidget(buttons, 3, 0, 1, 2);
}

bool CToolbarsDialog::OnInitDialog() {
    CPictureDialog::OnInitDialog();
    m_list->clear();
    const int shown[3] = {m_standardShown, m_modelShown, m_mineShown};
    for (int i = 0; i < 3; ++i) {
        // value(i) gives an empty text when the string has fewer than three names, so the row
        // still exists for OnOK to read.
        auto* item = new QListWidgetItem(m_names.value(i), m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(shown[i] ? Qt::Checked : Qt::Unchecked);
    }
    return true;
}

void CToolbarsDialog::DoDataExchange(CDataExchange* dx) {
    if (dx->m_bSaveAndValidate)
        m_showToolTips = m_toolTipsBox->isChecked() ? 1 : 0;
    else
        m_toolTipsBox->setChecked(m_showToolTips != 0);
}

void CToolbarsDialog::OnOK() {
    // Rows are read by position, so this needs the three rows that OnInitDialog adds.
    auto checked = [this](int row) {
        return m_list->item(row)->checkState() == Qt::Checked ? 1 : 0;
    };
    m_standardShown = checked(0);
    m_modelShown = checked(1);
    m_mineShown = checked(2);
    CPictureDialog::OnOK();
}
