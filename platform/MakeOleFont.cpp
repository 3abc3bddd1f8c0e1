/*
 * Converts a platform font record in two steps: MakeOleFontDesc copies it into a plain description
 * with the size in points, and MakeOleFont builds a QFont from that, applying size and weight only
 * when they are positive.
 */
#include "platform/MakeOleFont.h"
#include "platform/DataText.h"

#include <QFont>
#include <algorithm>

#include "graph/KVFontStyle.h"

COleFontDesc MakeOleFontDesc(const KVLogFont& font) {
    COleFontDesc d;
    d.faceName = DataToQString(font.lfFaceName, qsizetype(font.faceNameLength()));
    // A height of -125 gives 12; a positive height gives zero or less, which MakeOleFont ignores.
    d.size =
        font.lfHeight / -10; // C++ division truncates toward zero, as the record's users expect
    d.weight = font.lfWeight;
    d.charSet = font.lfCharSet;
    d.italic = font.lfItalic != 0;
    d.underline = font.lfUnderline != 0;
    d.strikeOut = font.lfStrikeOut != 0;
    return d;
}

void MakeOleFont(QFont* result, const KVLogFont* font) {
    if (!result || !font) return;
    const COleFontDesc d = MakeOleFontDesc(*font);
    QFont f(d.faceName);
    if (d.size > 0) f.setPointSize(d.size);
    if (d.weight > 0) f.setWeight(QFont::Weight(std::clamp(d.weight, 1, 1000)));
    f.setItalic(d.italic);
    f.setUnderline(d.underline);
    f.setStrikeOut(d.strikeOut);
    *result = f;
}
