#pragma once
#include <QImage>
#include <QPixmap>

// Registers the program's icons and bitmaps in the Qt resources (once; later calls do nothing).
void InitResources();
// Bitmap resources of the program, drawn by us (SVG in the Qt resources).
QImage LoadBitmapResource(int id);
// Image `index` of a strip of images `width` pixels wide; pixels of the mask colour become
// transparent.
QPixmap ImageFromStrip(int bitmapId, int width, int index, QRgb mask);
