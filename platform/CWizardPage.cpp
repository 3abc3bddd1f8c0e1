/*
 * Gives wizard pages their look. Once the base class has set up the page, OnInitDialog hands
 * marked texts and picture labels to CStyledStatic objects, which the page owns in m_statics. The
 * three fonts are shared by all pages and counted by gPagesAlive: the first page makes them, the
 * last one deletes them.
 */
#include "platform/CWizardPage.h"

#include <QFont>
#include <QLabel>

#include "platform/CDialog.h"
#include "platform/CStyledStatic.h"

namespace {
int gPagesAlive = 0;
QFont* gTitleFont = nullptr;
QFont* gBulletFont = nullptr;
QFont* gTextFont = nullptr;

QFont* makeFont(int pixels, bool bold) {
    auto* f = new QFont(QStringLiteral("Times New Roman"));
    f->setStyleHint(QFont::Serif);
    // A pixel size does not grow with the screen's resolution, as a point size would.
    f->setPixelSize(pixels);
    f->setBold(bold);
    return f;
}

bool isBitmapStatic(const QWidget* w) {
    auto* label = qobject_cast<const QLabel*>(w);
    return label && !label->pixmap().isNull();
}
} // namespace

CWizardPage::CWizardPage(int templateId, int, QWidget* parent)
    : CKVPropertyPage(templateId, parent) {
    if (gPagesAlive++ == 0) {
        gTitleFont = makeFont(21, false);
        gBulletFont = makeFont(12, true);
        gTextFont = makeFont(12, false);
    }
}

// The answer goes out through lParam, taken as a pointer to an int that is set to 0; null is
// accepted. The return value is 0 as for an unhandled message, so it does not tell the two apart.
intptr_t AnswerWizardMessage11F0(uintptr_t, intptr_t lParam) {
    if (auto* answer = reinterpret_cast<int*>(lParam)) *answer = 0;
    return 0;
}

intptr_t CWizardPage::SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam) {
    return message == kWizardMessage11F0 ? AnswerWizardMessage11F0(wParam, lParam) : 0;
}

CWizardPage::~CWizardPage() {
    // The styled statics go first, while the controls they filter and the fonts they paint with
    // still exist.
    m_statics.clear();
    if (--gPagesAlive == 0) {
        delete gTitleFont;
        delete gBulletFont;
        delete gTextFont;
        gTitleFont = gBulletFont = gTextFont = nullptr;
    }
}

const QFont* CWizardPage::TitleFont() {
    return gTitleFont;
}
const QFont* CWizardPage::BulletFont() {
    return gBulletFont;
}
const QFont* CWizardPage::TextFont() {
    return gTextFont;
}
int CWizardPage::PagesAlive() {
    return gPagesAlive;
}

bool CWizardPage::OnInitDialog() {
    CKVPropertyPage::OnInitDialog();
    for (QObject* o : children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (!child || child->isWindow()) continue;
        // Markers count only on controls with id -1; a text with another id keeps its leading
        // character.
        if (ControlId(child) == -1 && !isBitmapStatic(child)) {
            const QString text = CStyledStatic::ControlText(child);
            const int kind = text.startsWith(QLatin1Char('*'))   ? 1
                             : text.startsWith(QLatin1Char('+')) ? 0
                             : text.startsWith(QLatin1Char('=')) ? 2
                                                                 : -1;
            if (kind < 0) continue;
            // The marker is cut off before painting starts: "*Welcome" becomes kind 1 with the
            // text "Welcome".
            CStyledStatic::SetControlText(child, text.mid(1));
            auto styled = std::make_unique<CStyledStatic>(kind, 0);
            styled->Attach(child);
            m_statics.push_back(std::move(styled));
        } else if (isBitmapStatic(child)) {
            // A label with a picture is painted with bitmap 168 instead of its own pixmap,
            // whatever its id.
            auto styled = std::make_unique<CStyledStatic>(3, 168);
            styled->Attach(child);
            m_statics.push_back(std::move(styled));
        }
        // Other controls keep the platform's look.
    }
    return true;
}
