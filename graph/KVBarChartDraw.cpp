/*
 * Paints a chart by asking GetShapes for its shapes and painting them in that order, so later ones
 * cover earlier ones. A BlackLine selects the black pen for itself alone, since an Outline relies
 * on the caller's pen.
 */
#include "graph/KVBarChart.h"
#include "graph/KVGrDevice.h"

void KVBarChart::Draw(KVGrDevice* device, int32_t style) {
    if (!device) return;
    std::vector<KVBarChartShape> shapes;
    GetShapes(style, shapes);
    for (const KVBarChartShape& s : shapes) {
        switch (s.kind) {
        case KVBarChartShape::Fill:
            device->fillRect(s.x, s.y, s.w, s.h, s.color);
            break;
        case KVBarChartShape::BlackLine: {
            const QPen previous = device->selectBlackPen();
            device->line(s.x, s.y, s.x + s.w, s.y + s.h);
            device->unselectPen(previous);
            break;
        }
        case KVBarChartShape::Outline:
            device->rect(s.x, s.y, s.w, s.h);
            break;
        }
    }
}
