/*
 * Lists the desktop's font families and edits a font record by family, style and size.
 * DesktopFonts gathers the raw families, Offered keeps those whose names fit a record, and Find
 * and StylesOf work from such a list. ApplyFamily, ApplyStyle and SetFaceName change a record,
 * while StyleOf, SizeText and FaceName turn one back into what is shown. Heights are negative
 * tenths of a point throughout.
 */
#include "dialogs/options/FontsOptions.h"

#include <QFontDatabase>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/DataExchange.h"
#include "platform/DataText.h"

namespace {
// A family's first font is its upright face nearest normal weight: the font data base may list
// the italic one first, and the family would then offer only its italic styles.
QString uprightStyle(const QString& family) {
    QString best;
    int bestScore = 0;
    for (const QString& style : QFontDatabase::styles(family)) {
        // The 10000 outweighs any difference in weight, so an upright bold of 700 (score 300)
        // beats an italic of 400 (score 10000).
        const int score = (QFontDatabase::italic(family, style) ? 10000 : 0) +
                          std::abs(QFontDatabase::weight(family, style) - 400);
        // The strict comparison keeps the earlier style on a tie, such as weights 300 and 500.
        if (best.isEmpty() || score < bestScore) {
            best = style;
            bestScore = score;
        }
    }
    return best;
}

class DesktopFonts : public FontProvider {
public:
    std::vector<FontFamily> Families() const override {
        std::vector<FontFamily> out;
        for (const QString& family : QFontDatabase::families()) {
            if (QFontDatabase::isPrivateFamily(family)) continue;
            FontFamily f;
            // Names that cannot be converted to the record's bytes are left out, since a record
            // could not store them.
            if (!QStringToData(family, &f.face)) continue;
            f.type = QFontDatabase::isSmoothlyScalable(family) ? FontsOptions::kTrueType : 0;
            const QString first = uprightStyle(family);
            f.first.lfWeight = QFontDatabase::weight(family, first);
            // Qt reports no positive weight for a style it does not know, for instance when the
            // family lists none; normal weight stands in.
            if (f.first.lfWeight <= 0) f.first.lfWeight = 400;
            f.first.lfItalic = QFontDatabase::italic(family, first) ? 1 : 0;
            // This copy may cut a long name. Offered tests the full face string and writes the
            // name anew.
            std::strncpy(f.first.lfFaceName, f.face.c_str(), sizeof f.first.lfFaceName - 1);
            out.push_back(std::move(f));
        }
        return out;
    }
};

bool isBold(const KVLogFont& f) {
    // ApplyStyle writes 400 or 700, on either side of this limit, so its styles read back
    // unchanged.
    return f.lfWeight >= 600;
}
} // namespace

std::unique_ptr<FontProvider> FontProvider::Desktop() {
    return std::make_unique<DesktopFonts>();
}

namespace FontsOptions {

std::vector<FontFamily> Offered(const std::vector<FontFamily>& families) {
    std::vector<FontFamily> out;
    std::set<std::string> seen;
    for (const FontFamily& f : families) {
        // The record holds 31 characters; a longer name would be cut into another family's.
        if (f.face.empty() || f.face.size() > size_t(kFaceLength)) continue;
        // A zero byte would end the name early in the record's fixed array.
        if (f.face.find('\0') != std::string::npos) continue;
        if (!seen.insert(f.face).second) continue;
        FontFamily copy = f;
        std::memset(copy.first.lfFaceName, 0, sizeof copy.first.lfFaceName);
        std::memcpy(copy.first.lfFaceName, f.face.data(), f.face.size());
        out.push_back(std::move(copy));
    }
    return out;
}

// The result points into families and is valid only while that vector lives unchanged.
const FontFamily* Find(const std::vector<FontFamily>& families, const std::string& face) {
    for (const FontFamily& f : families)
        if (QString::compare(DataToQString(f.face), DataToQString(face), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// Styles can add bold or italic to the first font but not take them away, so a bold first font
// offers no Regular or Italic.
std::vector<Style> StylesOf(const KVLogFont& first) {
    const bool bold = isBold(first), italic = first.lfItalic != 0;
    if (!bold && !italic) return {Regular, Italic, Bold, ItalicBold};
    if (bold && !italic) return {Bold, ItalicBold};
    return {Italic, ItalicBold};
}

int StyleOf(const KVLogFont& record, const QStringList& offered, const QStringList& names) {
    const bool bold = isBold(record), italic = record.lfItalic != 0;
    const Style wanted = bold ? (italic ? ItalicBold : Bold) : (italic ? Italic : Regular);
    const QString prefix = names.value(int(wanted));
    // An empty prefix would match the first offered text whatever the record's style.
    if (prefix.isEmpty()) return -1;
    // "Italic" also begins "Italic Bold". Where only Bold and Italic Bold are offered, a plain
    // italic record therefore selects Italic Bold, at position 1.
    for (int i = 0; i < offered.size(); ++i)
        if (offered[i].startsWith(prefix, Qt::CaseInsensitive)) return i;
    return -1;
}

void ApplyStyle(const QString& name, const QStringList& names, KVLogFont* record) {
    if (name == names.value(Regular)) {
        record->lfItalic = 0;
        record->lfWeight = 400;
    } else if (name == names.value(Italic)) {
        record->lfItalic = 1;
        record->lfWeight = 400;
    } else if (name == names.value(Bold)) {
        record->lfItalic = 0;
        record->lfWeight = 700;
    } else {
        record->lfItalic = 1;
        record->lfWeight = 700;
    }
}

void ApplyFamily(const KVLogFont& family, KVLogFont* record) {
    // Saved because the assignment below replaces the whole record, including these three fields.
    const int32_t height = record->lfHeight, weight = record->lfWeight;
    const uint8_t italic = record->lfItalic;
    *record = family;
    record->lfHeight = height;
    record->lfWeight = weight;
    record->lfItalic = italic;
    record->lfWidth = 0;
}

QString SizeText(int32_t height) {
    // Widened before negation, as the lowest 32-bit height has no positive counterpart. A height
    // of -90 gives "9", -95 gives "9.5".
    const int64_t tenths = -int64_t(height);
    if (tenths % 10 == 0) return IntText(tenths / 10);
    return RealText(double(tenths) / 10.0);
}

bool ReadSize(const QString& text, int32_t* height) {
    double size = 0;
    if (!ReadRealText(text, &size)) return false;
    // Written as a negated range so that a NaN is refused too. On failure height is untouched; a
    // typed 9.25 becomes 92.5 tenths and is stored as -93.
    if (!(size >= kMinSize && size <= kMaxSize)) return false;
    *height = -int32_t(std::lround(size * 10.0));
    return true;
}

QString FaceName(const KVLogFont& record) {
    return DataToQString(record.lfFaceName, qsizetype(record.faceNameLength()));
}

bool SetFaceName(const QString& face, KVLogFont* record) {
    std::string bytes;
    // All tests come before the record is cleared, so a refused name leaves the old one in place.
    if (!QStringToData(face, &bytes) || bytes.size() > size_t(kFaceLength) ||
        bytes.find('\0') != std::string::npos)
        return false;
    std::memset(record->lfFaceName, 0, sizeof record->lfFaceName);
    std::memcpy(record->lfFaceName, bytes.data(), bytes.size());
    return true;
}

// What a window allows depends on its position alone, so fonts must arrive in window order: 1, 2
// and 3 get effects and style, and every entry gets size.
std::vector<WindowFontRecord> RecordsOf(const KVLogFont* fonts, int count) {
    std::vector<WindowFontRecord> out;
    for (int i = 0; i < count; ++i) {
        WindowFontRecord r;
        r.font = fonts[i];
        // The project, result and picture windows take neither effects nor a style.
        const bool plain = i == 0 || i == 4 || i == 5;
        r.effects = plain ? 0 : 1;
        r.style = plain ? 0 : 1;
        r.size = 1;
        out.push_back(r);
    }
    return out;
}

} // namespace FontsOptions
