/*
 * Replaces the drawing of one control by filtering its events: Attach installs the filter,
 * eventFilter catches the paint events, and Paint draws the picture or the text in their place.
 * The text is read from the control at each paint, so the control stays the only holder of it. The
 * fonts belong to CWizardPage and exist only while a page is alive.
 */
#include "platform/CStyledStatic.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPolygon>

#include "platform/Bitmaps.h"
#include "platform/CWizardPage.h"

CStyledStatic::CStyledStatic(int kind, int bitmapId) : m_kind(kind) {
    // For the other kinds bitmapId is ignored and m_bitmap stays null.
    if (kind == 3) m_bitmap = new QImage(LoadBitmapResource(bitmapId));
}

CStyledStatic::~CStyledStatic() {
    delete m_bitmap;
    if (m_control) m_control->removeEventFilter(this);
}

void CStyledStatic::Attach(QWidget* control) {
    m_control = control;
    control->installEventFilter(this);
    // The control may die first; the cleared pointer keeps the destructor from touching a deleted
    // widget.
    connect(control, &QObject::destroyed, this, [this] { m_control = nullptr; });
    if (m_kind == 3 && m_bitmap && !m_bitmap->isNull()) control->setMinimumSize(m_bitmap->size());
    control->update();
}

QString CStyledStatic::ControlText(const QWidget* control) {
    if (auto* l = qobject_cast<const QLabel*>(control)) return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(control)) return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(control)) return g->title();
    return control->windowTitle();
}

void CStyledStatic::SetControlText(QWidget* control, const QString& text) {
    if (auto* l = qobject_cast<QLabel*>(control))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(control))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(control))
        g->setTitle(text);
    else
        control->setWindowTitle(text);
}

bool CStyledStatic::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_control && event->type() == QEvent::Paint) {
        Paint(m_control);
        // True ends the event here, so the control's own painting does not run.
        return true;
    }
    return false;
}

void CStyledStatic::Paint(QWidget* control) {
    QPainter p(control);
    if (m_kind == 3) {
        if (m_bitmap) p.drawImage(0, 0, *m_bitmap);
        return;
    }
    const QColor navy(0, 0, 128);
    QRect area = control->rect();
    const QFont* font = m_kind == 0   ? CWizardPage::BulletFont()
                        : m_kind == 1 ? CWizardPage::TitleFont()
                                      : CWizardPage::TextFont();
    // With no wizard page alive the font is null and the painter keeps the control's own.
    if (font) p.setFont(*font);
    if (m_kind == 0) {
        p.setPen(navy);
        p.setBrush(navy);
        p.drawPolygon(QPolygon({QPoint(5, 2), QPoint(10, 7), QPoint(5, 12), QPoint(0, 7)}));
        // The diamond spans x 0 to 10; the text starts at 15 and wraps within what is left of the
        // width.
        area.setLeft(15);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(m_kind == 1 ? navy : control->palette().color(QPalette::ButtonText));
    // An ampersand marks the access key, as on any static text.
    p.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic,
               ControlText(control));
}
