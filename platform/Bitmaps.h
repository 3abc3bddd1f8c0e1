#pragma once
#include <QImage>
#include <QPixmap>

// Bitmap resources of the program, drawn by us (SVG in the Qt resources).
QImage LoadBitmapResource(int id);
// Image `index` of a strip of images `width` pixels wide; pixels of the mask colour become
// transparent.
QPixmap ImageFromStrip(int bitmapId, int width, int index, QRgb mask);
