/*
 * Lets the user pick the objects of a chart's axes and the curve smoothing, and writes them into
 * the wizard's ChartSettings. Each activation fills the three lists again through
 * ChartRules::FillLists for the chart type then in the settings, so a type changed on the page
 * before takes effect here. A new selection goes to UpdateFinish, which switches the Finish button
 * by the same rule that OnWizardFinish asks again. The items carry object numbers, and
 * DoDataExchange stores those rather than names. SetWizard has to come first: without a wizard the
 * lists stay empty.
 */
#include "dialogs/chart/CChartAttPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/KVDataBase.h"
#include "dialogs/chart/CChartWizard.h"
#include "dialogs/chart/ChartIds.h"
#include "dialogs/chart/ChartPageRules.h"
#include "engine/KVIndMotor.h"
#include "platform/CDialog.h"
#include "platform/DataExchange.h"
#include "platform/DataText.h"
#include "platform/DialogHelpers.h"
#include "platform/VorelResources.h"
#include "project/KVProject.h"

namespace {

// Called in the argument list of the base constructor, so the texts are registered before the page
// asks for its first one.
int registered() {
    RegisterChartWizardTexts();
    return ChartIds::AttPage;
}
QString text(int control) {
    return VorelRes::DialogText(ChartIds::AttPage, control, "");
}

QComboBox* dropDown(int id, QWidget* parent) {
    auto* box = new QComboBox(parent);
    SetControlId(box, id);
    // The width follows the 20 characters set below instead of the longest entry, so a long object
    // name cannot stretch the page.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(20);
    return box;
}

// Each item carries its object: two objects may show the same name.
void fill(QComboBox* box, const ChartRules::ObjectList& list) {
    FillComboBox(box, list.names);
    for (size_t i = 0; i < list.objects.size() && int(i) < box->count(); ++i)
        box->setItemData(int(i), list.objects[i]);
    // Has to follow the filling, since an index counts only once its item exists. A selected of -1
    // leaves the box without a selection.
    box->setCurrentIndex(list.selected);
    box->setEnabled(list.enabled);
}

// The object of the selected item, -1 when the list has no selection.
int32_t selectedObject(const QComboBox* box) {
    if (box->currentIndex() < 0) return -1;
    bool ok = false;
    const int object = box->currentData().toInt(&ok);
    return ok ? int32_t(object) : -1;
}
} // namespace

CChartAttPage::CChartAttPage() : CWizardPage(registered(), 0) {
    setWindowTitle(text(0));
    QVBoxLayout* column = ChartPageColumn(this);
    column->addWidget(ChartPageText(text(ChartIds::AttTitle), this));
    column->addWidget(ChartPageText(text(ChartIds::AttChoose), this));
    auto* grid = new QGridLayout;
    m_x = dropDown(ChartIds::XList, this);
    m_y = dropDown(ChartIds::YList, this);
    m_z = dropDown(ChartIds::ZList, this);
    const struct {
        int caption;
        QComboBox* box;
    } rows[] = {{ChartIds::XCaption, m_x}, {ChartIds::YCaption, m_y}, {ChartIds::ZCaption, m_z}};
    int r = 0;
    for (const auto& item : rows) {
        QLabel* label = ChartPageText(text(item.caption), this);
        label->setBuddy(item.box);
        grid->addWidget(label, r, 0);
        grid->addWidget(item.box, r, 1);
        ++r;
    }
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    m_group = new QGroupBox(text(ChartIds::SmoothingGroup), this);
    SetControlId(m_group, ChartIds::SmoothingGroup);
    auto* buttons = new QHBoxLayout(m_group);
    for (int i = 0; i < 3; ++i) {
        m_smoothing[i] = new QRadioButton(text(ChartIds::SmoothingLow + i), m_group);
        SetControlId(m_smoothing[i], ChartIds::SmoothingLow + i);
        buttons->addWidget(m_smoothing[i]);
    }
    column->addWidget(m_group);
    column->addStretch(1);

    // These signals also fire on changes made by code, which is why OnSetActive blocks them while
    // it fills the lists.
    for (QComboBox* box : {m_x, m_y, m_z})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { UpdateFinish(); });
}

void CChartAttPage::SetXObject(int32_t object) {
    // Only kept here; the lists follow at the next OnSetActive, so a call while the page is
    // showing changes nothing on it.
    m_xObject = object;
}

void CChartAttPage::DoDataExchange(CDataExchange* dx) {
    // The smoothing value goes both ways, 0 for the first button to 2 for the third. The lists are
    // only read, since OnSetActive is what fills them.
    DDX_Radio(dx, ChartIds::SmoothingLow, m_smoothingValue);
    if (!dx->m_bSaveAndValidate || !m_wizard) return;
    ChartSettings& settings = m_wizard->Settings();
    settings.xObject = selectedObject(m_x);
    settings.yObject = selectedObject(m_y);
    settings.zObject = selectedObject(m_z);
    settings.smoothing = m_smoothingValue;
}

bool CChartAttPage::OnSetActive() {
    KVProject* project = m_wizard ? m_wizard->Project() : nullptr;
    KVDataBase* data = project ? project->GetDataBase() : nullptr;
    const int32_t type = m_wizard ? m_wizard->Settings().chartType : 0;
    ChartRules::ParameterLists lists;
    if (data) {
        // Without an engine there is no object to analyze, and -1 makes FillLists fall back to the
        // first entry.
        const int32_t target = project->GetMotor() ? project->GetMotor()->getConcept() : -1;
        lists = ChartRules::FillLists(*data, type, m_xObject, target);
    }
    {
        // Without the blockers UpdateFinish would run while one list is new and the others still
        // hold the previous type's objects. The block ends before the single call below.
        const QSignalBlocker bx(m_x), by(m_y), bz(m_z);
        fill(m_x, lists.x);
        fill(m_y, lists.y);
        fill(m_z, lists.z);
    }
    m_group->setEnabled(lists.smoothing);
    for (QRadioButton* b : m_smoothing)
        b->setEnabled(lists.smoothing);
    UpdateFinish(true);
    return CWizardPage::OnSetActive();
}

bool CChartAttPage::Complete() const {
    // With no wizard the type is -1, which has no axis flags, so FinishAllowed refuses.
    const int32_t type = m_wizard ? m_wizard->Settings().chartType : -1;
    return ChartRules::FinishAllowed(type, m_x->currentIndex() >= 0, m_y->currentIndex() >= 0,
                                     m_z->currentIndex() >= 0);
}

void CChartAttPage::UpdateFinish(bool activating) {
    // A selection that changes while another page is showing must not touch the buttons, which
    // then belong to that page.
    if (!m_wizard || (!activating && m_wizard->GetActivePage() != this)) return;
    m_wizard->SetWizardButtons(
        CPropertySheet::Back |
        (Complete() ? CPropertySheet::Finish : CPropertySheet::DisabledFinish));
}

bool CChartAttPage::OnWizardFinish() {
    if (!UpdateData(true)) return false;
    // Asked again so that the answer rests on the selections themselves and not on the state of
    // the button.
    return Complete();
}
