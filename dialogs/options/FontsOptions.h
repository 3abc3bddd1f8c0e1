#pragma once
// What the "Fonts" page reads and writes, without widgets: the font families offered, the
// styles a family offers, and the size and style of a window font record.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/options/WindowFontRecord.h"

// One family as the desktop lists it.
struct FontFamily {
    std::string face; // Latin-1
    int32_t type = 0; // bit 4: TrueType (scalable)
    KVLogFont first;  // the family's first font: its weight and italic flag count
};

// The font families of the desktop. Tests give their own.
class FontProvider {
public:
    virtual ~FontProvider() = default;
    virtual std::vector<FontFamily> Families() const = 0;
    // The desktop's families (Qt's font data base).
    static std::unique_ptr<FontProvider> Desktop();
};

namespace FontsOptions {
inline constexpr int kFaceLength = 31;
inline constexpr int32_t kTrueType = 0x10;
// Window font sizes, in points.
inline constexpr double kMinSize = 1.0;
inline constexpr double kMaxSize = 1638.0;

enum Style { Regular = 0, Italic = 1, Bold = 2, ItalicBold = 3 };

// The families offered: one per face name, none longer than the record holds or outside
// Latin-1, in the order given.
std::vector<FontFamily> Offered(const std::vector<FontFamily>& families);
const FontFamily* Find(const std::vector<FontFamily>& families, const std::string& face);

// The styles a family offers by its first font (bold = weight 600 or more).
std::vector<Style> StylesOf(const KVLogFont& first);
// The position among the offered style texts of the first that begins with the record's style
// name (names: the four style names in Style order); -1 when none does.
int StyleOf(const KVLogFont& record, const QStringList& offered, const QStringList& names);
// A chosen style text: "Regular", "Italic", "Bold", anything else italic bold.
void ApplyStyle(const QString& name, const QStringList& names, KVLogFont* record);
// Choosing a family: its record, keeping the record's height, weight and italic flag, width 0.
void ApplyFamily(const KVLogFont& family, KVLogFont* record);

// The size shown for a height of minus tenths of a point: "9", or "9.5" for a half point.
QString SizeText(int32_t height);
// The height of a typed size (locale-free, rounded to tenths); false outside the sizes offered.
bool ReadSize(const QString& text, int32_t* height);

// The face name as a QString and back (at most kFaceLength Latin-1 characters).
QString FaceName(const KVLogFont& record);
bool SetFaceName(const QString& face, KVLogFont* record);

// The sheet's six records: the project's window fonts with what each window allows.
std::vector<WindowFontRecord> RecordsOf(const KVLogFont* fonts, int count);
} // namespace FontsOptions
