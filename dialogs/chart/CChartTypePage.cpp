/*
 * Shows one button per chart type and keeps the type chosen. A press or the space bar on a
 * CChartTypeButton calls ChooseType of the page, which stores the type, copies it to the wizard's
 * settings and repaints the old and the new button; paintEvent asks the page back for its type to
 * see whether to draw inverted. The buttons therefore hold no chosen state of their own. They get
 * their page and picture in OnInitDialog, and before that a press chooses nothing.
 */
#include "dialogs/chart/CChartTypePage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "dialogs/chart/CChartWizard.h"
#include "dialogs/chart/ChartIds.h"
#include "dialogs/chart/ChartPageRules.h"
#include "engine/KVIndMotor.h"
#include "platform/Bitmaps.h"
#include "platform/CDialog.h"
#include "platform/DataExchange.h"
#include "platform/VorelResources.h"
#include "project/KVProject.h"

namespace {
// The frame takes two pixels on each side, which leaves 68 by 48 for the picture.
constexpr int kButtonWidth = 72;
constexpr int kButtonHeight = 52;

int registered() {
    RegisterChartWizardTexts();
    return ChartIds::TypePage;
}
QString text(int control) {
    return VorelRes::DialogText(ChartIds::TypePage, control, "");
}

} // namespace

CChartTypeButton::CChartTypeButton(QWidget* parent) : QAbstractButton(parent) {
    // Takes the focus by Tab as well as by click, whatever the style prefers for buttons; the
    // space bar needs it.
    setFocusPolicy(Qt::StrongFocus);
}

void CChartTypeButton::Set(CChartTypePage* page, const QImage* bitmap, int chartType) {
    m_page = page;
    // Only the pointer is kept, so the image has to stay in place as long as the button may be
    // painted.
    m_bitmap = bitmap;
    m_type = chartType;
    update();
}

QSize CChartTypeButton::sizeHint() const {
    return {kButtonWidth, kButtonHeight};
}

void CChartTypeButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    // QRect's right and bottom are the last pixels inside: at 72 by 52 they are 71 and 51, so the
    // lines below stay within the widget.
    const int l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    // A sunken frame of one-pixel lines.
    p.setPen(QColor(128, 128, 128));
    p.drawLine(l, b, l, t);
    p.drawLine(l, t, rt, t);
    p.setPen(Qt::black);
    p.drawLine(l + 1, b - 1, l + 1, t + 1);
    p.drawLine(l + 1, t + 1, rt - 1, t + 1);
    p.setPen(QColor(192, 192, 192));
    p.drawLine(l + 1, b - 1, rt - 2, b - 1);
    p.drawLine(rt - 1, b - 1, rt - 1, t + 1);
    // Drawn last, so the white lines take the bottom left and top right corner pixels that the
    // outer grey lines had covered.
    p.setPen(Qt::white);
    p.drawLine(l, b, rt, b);
    p.drawLine(rt, b, rt, t);

    const bool chosen = m_page && m_page->ChartType() == m_type;
    const QRect inside = r.adjusted(2, 2, -2, -2);
    p.fillRect(inside, chosen ? Qt::black : Qt::white);
    if (hasFocus()) {
        p.setPen(QPen(chosen ? Qt::white : Qt::black, 1, Qt::DotLine));
        // drawRect reaches one pixel past the given width and height, hence -3 against 2. From an
        // inside of 2 to 69 the dots run from 4 to 67, two pixels in on both sides.
        p.drawRect(inside.adjusted(2, 2, -3, -3));
    }
    if (m_bitmap && !m_bitmap->isNull()) {
        // Works on a copy, so the page's image keeps its colours. InvertRgb leaves alpha alone,
        // and transparent parts still show the fill behind them.
        QImage image = m_bitmap->convertToFormat(QImage::Format_ARGB32);
        if (chosen) image.invertPixels(QImage::InvertRgb);
        // Centres the picture: one of 32 by 32 in an inside of 68 by 48 lands at 20, 10.
        const QPoint at(inside.left() + (inside.width() - image.width()) / 2,
                        inside.top() + (inside.height() - image.height()) / 2);
        p.drawImage(at, image);
    }
}

// The type is chosen on the press, not on the release. The base handler is not called, so no
// clicked signal comes from the mouse.
void CChartTypeButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_page) m_page->ChooseType(m_type);
    setFocus(Qt::MouseFocusReason);
}

void CChartTypeButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers a normal press before the double click, so the type is usually chosen by now and
    // this call just moves on.
    if (event->button() == Qt::LeftButton && m_page) m_page->ChooseType(m_type, true);
}

void CChartTypeButton::keyPressEvent(QKeyEvent* event) {
    // The space bar chooses the button that has the focus, as a click would.
    if (event->key() == Qt::Key_Space && m_page) {
        m_page->ChooseType(m_type);
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

CChartTypePage::CChartTypePage() : CWizardPage(registered(), 0) {
    setWindowTitle(text(0));
    QVBoxLayout* column = ChartPageColumn(this);
    column->addWidget(ChartPageText(text(ChartIds::TypeTitle), this));
    column->addWidget(ChartPageText(text(ChartIds::TypeIntro), this));
    column->addWidget(ChartPageText(text(ChartIds::TypeChoose), this));
    auto* grid = new QGridLayout;
    for (int i = 0; i < ChartSettings::kTypeCount; ++i) {
        auto* button = new CChartTypeButton(this);
        SetControlId(button, ChartTypeButtons[i].controlId);
        button->setFixedSize(button->sizeHint());
        // Four buttons to a row: type 5 stands in row 1, column 1. The order in m_buttons is the
        // chart type, which ChooseType uses as an index.
        grid->addWidget(button, i / 4, i % 4);
        m_buttons.push_back(button);
    }
    // Column 4 is empty and takes the spare width, so the buttons keep together on the left.
    grid->setColumnStretch(4, 1);
    column->addLayout(grid);
    m_check = new QCheckBox(text(ChartIds::ThreeDCheck), this);
    SetControlId(m_check, ChartIds::ThreeDCheck);
    column->addWidget(m_check);
    column->addStretch(1);
    column->addWidget(ChartPageText(text(ChartIds::TypeNext), this));
}

void CChartTypePage::SetWizard(CChartWizard* wizard) {
    m_wizard = wizard;
    if (m_wizard) m_wizard->Settings().chartType = 0;
}

void CChartTypePage::SelectDefaultType(int32_t object) {
    KVProject* project = m_wizard ? m_wizard->Project() : nullptr;
    // SetWizard has to come before this; without a wizard, project or data base the type stays as
    // it is.
    if (!project || !project->GetDataBase()) return;
    const int32_t target = project->GetMotor() ? project->GetMotor()->getConcept() : -1;
    // The buttons are not repainted here, so this belongs before the page is shown.
    m_chartType = ChartRules::DefaultType(*project->GetDataBase(), object, target);
    m_wizard->Settings().chartType = m_chartType;
}

bool CChartTypePage::OnInitDialog() {
    CWizardPage::OnInitDialog();
    m_bitmaps.clear();
    m_bitmaps.reserve(ChartSettings::kTypeCount);
    for (const ChartTypeButtonRow& row : ChartTypeButtons)
        m_bitmaps.push_back(LoadBitmapResource(row.bitmapId));
    // The addresses are taken only after the last push_back, since a vector that grows moves its
    // images. Nothing may be added to m_bitmaps afterwards while the buttons point into it.
    for (int i = 0; i < ChartSettings::kTypeCount; ++i)
        m_buttons[size_t(i)]->Set(this, &m_bitmaps[size_t(i)], i);
    return true;
}

void CChartTypePage::DoDataExchange(CDataExchange* dx) {
    DDX_Check(dx, ChartIds::ThreeDCheck, m_threeD);
    if (!dx->m_bSaveAndValidate) return;
    // The box can stay ticked while it is disabled. Choosing a type with a 3D variant, ticking it
    // and going over to one without must still store 0.
    if (!ChartRules::HasThreeD(m_chartType)) m_threeD = 0;
    if (m_wizard) {
        m_wizard->Settings().threeD = m_threeD;
        m_wizard->Settings().chartType = m_chartType;
    }
}

bool CChartTypePage::OnSetActive() {
    // SetWizard put type 0 into the settings, so the page's own type is written again before the
    // next page reads it.
    if (m_wizard) m_wizard->Settings().chartType = m_chartType;
    m_check->setEnabled(ChartRules::HasThreeD(m_chartType));
    if (m_wizard) m_wizard->SetWizardButtons(CPropertySheet::Next);
    return CWizardPage::OnSetActive();
}

void CChartTypePage::ChooseType(int chartType, bool doubleClick) {
    // The type indexes m_buttons below, so a value out of range has to leave here.
    if (chartType < 0 || chartType >= ChartSettings::kTypeCount) return;
    if (chartType != m_chartType) {
        m_check->setEnabled(ChartRules::HasThreeD(chartType));
        const int previous = m_chartType;
        m_chartType = chartType;
        // update only schedules the painting, so both buttons are drawn with m_chartType already
        // changed: the previous one plain, the new one inverted.
        m_buttons[size_t(previous)]->update();
        m_buttons[size_t(chartType)]->update();
        if (m_wizard) m_wizard->Settings().chartType = chartType;
    }
    if (doubleClick && m_wizard) m_wizard->PressButton(CPropertySheet::ButtonNext);
}
