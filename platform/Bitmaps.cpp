/*
 * Draws SVG resources into images and cuts single pictures out of strips, registering the
 * resources on first use and giving a null image or pixmap when loading fails.
 */
#include "platform/Bitmaps.h"

#include <QPainter>
#include <QSvgRenderer>

// Outside any namespace, as the resources' registration asks.
static void registerResources() {
    Q_INIT_RESOURCE(vorel);
}

void InitResources() {
    static const bool registered = (registerResources(), true);
    (void)registered;
}

QImage LoadBitmapResource(int id) {
    InitResources();
    QSvgRenderer svg(QStringLiteral(":/vorel/images/%1.svg").arg(id));
    if (!svg.isValid()) return QImage();
    QImage img(svg.defaultSize(), QImage::Format_ARGB32);
    // A new QImage has undefined pixels, which would show wherever the drawing leaves gaps.
    img.fill(Qt::transparent);
    QPainter p(&img);
    svg.render(&p);
    return img;
}

QPixmap ImageFromStrip(int bitmapId, int width, int index, QRgb mask) {
    QImage strip = LoadBitmapResource(bitmapId);
    // With width 16, index 2 needs a strip at least 48 pixels wide.
    if (strip.isNull() || width <= 0 || (index + 1) * width > strip.width()) return QPixmap();
    QImage image =
        strip.copy(index * width, 0, width, strip.height()).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Alpha is left out of the comparison, and 0 is fully transparent.
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (mask & 0xFFFFFF)) line[x] = 0;
    }
    return QPixmap::fromImage(image);
}
