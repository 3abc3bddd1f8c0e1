#pragma once
#include <QRect>
#include <QString>
#include <cstdint>

class QWidget;

// The platform's window-placement record; the project file keeps it as 44 raw bytes.
struct CWindowPlacementRecord {
    uint32_t length = 44;
    uint32_t flags = 0;
    uint32_t showCmd = 1;
    int32_t minX = -1, minY = -1;
    int32_t maxX = -1, maxY = -1;
    int32_t left = 0, top = 0, right = 0, bottom = 0;

    // From section "Settings"; 0 when the entry is valid (ten numbers, top-left on the screen).
    int Read(const QString& entry);
    void Write(const QString& entry) const;
    // Parsing alone, against a screen of the given size.
    int Parse(const QString& text, int screenWidth, int screenHeight);
    QString Format() const;

    void Take(const QWidget* window);
    void Apply(QWidget* window) const;
    // The normal rectangle with its size cut to the available part of the screen.
    static QRect Fit(const QRect& normal, const QRect& available);
};
static_assert(sizeof(CWindowPlacementRecord) == 44, "window placement record is 44 bytes");
