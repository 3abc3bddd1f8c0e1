/*
 * Turns a window's placement into a line of ten numbers kept in the profile's Settings section,
 * and back. Take fills the record from a live window and Write stores it through Format; later
 * Read fetches the text, Parse checks and splits it, and Apply sets the window. Format and Parse
 * must agree on the order of the numbers.
 */
#include "app/CWindowPlacementRecord.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/CProfileSection.h"

// Returns 0 on success and 1 on bad text. Fields are set only after the checks have passed, so a
// refused text leaves the record unchanged; words after the tenth are ignored.
int CWindowPlacementRecord::Parse(const QString& text, int screenWidth, int screenHeight) {
    const QStringList parts = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() < 10) return 1;
    int64_t v[10];
    for (int i = 0; i < 10; ++i) {
        bool ok = false;
        v[i] = parts[i].toLongLong(&ok);
        if (!ok) return 1;
        // The first two are unsigned, the rest signed 32-bit values.
        if (i < 2 ? (v[i] < 0 || v[i] > 0xFFFFFFFFll) : (v[i] < INT32_MIN || v[i] > INT32_MAX))
            return 1;
    }
    if (v[6] < 0 || v[6] >= screenWidth || v[7] < 0 || v[7] >= screenHeight) return 1;
    length = 44;
    flags = uint32_t(v[0]);
    showCmd = uint32_t(v[1]);
    minX = int32_t(v[2]);
    minY = int32_t(v[3]);
    maxX = int32_t(v[4]);
    maxY = int32_t(v[5]);
    left = int32_t(v[6]);
    top = int32_t(v[7]);
    right = int32_t(v[8]);
    bottom = int32_t(v[9]);
    // Take writes 2 for a minimized window, which becomes 1 here, so it comes back at normal size.
    if (showCmd != 1 && showCmd != 3 && showCmd != 5 && showCmd != 9) showCmd = 1;
    return 0;
}

int CWindowPlacementRecord::Read(const QString& entry) {
    QString text;
    CProfileSection(QStringLiteral("Settings")).ReadValue(entry, text);
    // With no screen the size stays 0 by 0, and Parse refuses any corner.
    QSize screen(0, 0);
    if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->geometry().size();
    return Parse(text, screen.width(), screen.height());
}

QString CWindowPlacementRecord::Format() const {
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
        .arg(flags)
        .arg(showCmd)
        .arg(minX)
        .arg(minY)
        .arg(maxX)
        .arg(maxY)
        .arg(left)
        .arg(top)
        .arg(right)
        .arg(bottom);
}

void CWindowPlacementRecord::Write(const QString& entry) const {
    QString text = Format();
    CProfileSection(QStringLiteral("Settings")).WriteValue(entry, text);
}

void CWindowPlacementRecord::Take(const QWidget* window) {
    const QRect r = window->isMaximized() || window->isMinimized() ? window->normalGeometry()
                                                                   : window->geometry();
    showCmd = window->isMaximized() ? 3 : window->isMinimized() ? 2 : 1;
    left = r.left();
    top = r.top();
    // One past QRect's own right edge: left 7 and width 180 give 187, not 186, so that Apply's
    // right - left yields 180 again.
    right = r.left() + r.width();
    bottom = r.top() + r.height();
}

QRect CWindowPlacementRecord::Fit(const QRect& normal, const QRect& available) {
    if (available.isEmpty()) return normal;
    // A window larger than the screen gets a title bar out of reach: its size is cut to the
    // screen's (the checked top-left corner stays).
    return QRect(normal.topLeft(), normal.size().boundedTo(available.size()));
}

void CWindowPlacementRecord::Apply(QWidget* window) const {
    if (right > left && bottom > top) {
        const QRect normal(left, top, right - left, bottom - top);
        QScreen* screen = QGuiApplication::screenAt(normal.topLeft());
        if (!screen) screen = QGuiApplication::primaryScreen();
        window->setGeometry(screen ? Fit(normal, screen->availableGeometry()) : normal);
    }
    // The normal geometry is set first, so a maximized window has a size to return to.
    if (showCmd == 3)
        window->showMaximized();
    else
        window->showNormal();
}
