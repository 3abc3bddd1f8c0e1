/*
 * Cuts one picture out of an image strip and paints it at the top left of a child widget laid into
 * the placeholder.
 */
#include "platform/CPictureCtrl.h"

#include <QPainter>
#include <QVBoxLayout>

#include "platform/Bitmaps.h"

CPictureCtrl::CPictureCtrl(int bitmapId, QWidget* placeholder)
    : QWidget(placeholder), m_image(ImageFromStrip(bitmapId, 48, 0, qRgb(0, 128, 128))) {
    // Takes the placeholder's place and size.
    auto* layout = placeholder->layout() ? placeholder->layout() : new QVBoxLayout(placeholder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(this);
    // A null image sets no minimum size, so the layout alone decides the size.
    if (!m_image.isNull()) setMinimumSize(m_image.size());
    show();
}

void CPictureCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, m_image);
}
