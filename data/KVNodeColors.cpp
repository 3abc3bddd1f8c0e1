/*
 * Picks a node's colour from a percentage by bands between thresholds, and saves, loads and
 * compares that rule. Assignment and loading both pass through set, which drops unfit thresholds,
 * so the lookup and the comparison work on lists already filtered. In a saved record the top bit
 * of a colour tells a packed value from an index into the defined colours.
 */
#include "data/KVNodeColors.h"

#include "data/KVBinStream.h"

namespace {

constexpr uint32_t kSavedBit = 0x80000000u;

// Black (0) is a colour like any other.
bool isColor(int32_t c) {
    return KVIsColor(uint32_t(c));
}

} // namespace

const KVRGBColor KVNodeColors::_rgbColors[kDefinedCount] = {
    {255, 255, 255}, {255, 206, 206}, {206, 255, 206}, {206, 206, 255},
    {255, 255, 128}, {255, 206, 255}, {206, 255, 255}, {255, 128, 64}};

KVNodeColors::KVNodeColors() = default;
KVNodeColors::KVNodeColors(const KVNodeColors& other) = default;
KVNodeColors::~KVNodeColors() = default;

KVNodeColors& KVNodeColors::operator=(const KVNodeColors& other) {
    set(other.m_object, other.m_value, other.m_thresholds, other.m_colors);
    return *this;
}

void KVNodeColors::set(int32_t object, int32_t value, const T_KVList<double>& thresholds,
                       const T_KVList<int32_t>& colors) {
    m_object = object;
    m_value = value;
    // On self-assignment the arguments are the members themselves, and there is nothing to copy.
    if (&thresholds != &m_thresholds) m_thresholds = thresholds;
    if (&colors != &m_colors) m_colors = colors;
    // Going backwards keeps the indexes still to be visited valid after a removal. Thresholds 0,
    // 150, 50 with colours A, B, C become 0, 50 with A, C.
    for (int32_t i = m_thresholds.getCount() - 1; i >= 0; --i) {
        const double t = m_thresholds[i];
        if (t >= 0 && t <= 100) continue; // a NaN is not within 0..100 either
        m_thresholds.removeIndex(i);
        // The colour list may be shorter than the threshold list.
        if (i < m_colors.getCount()) m_colors.removeIndex(i);
    }
}

// Band i runs from its threshold up to, but not including, the next. With thresholds 0 and 50,
// 49.9 falls in the first band and 50 in the second.
int32_t KVNodeColors::getPackedColor(double percent) const {
    const int32_t n = m_thresholds.getCount();
    // The first threshold acts as the lower limit even when a later one is smaller, because the
    // list is taken in the order given.
    if (n == 0 || m_thresholds[0] > percent) return kNoColor;
    for (int32_t i = 0; i < n; ++i) {
        const double lo = m_thresholds[i];
        // The last band ends at 101 so that exactly 100 percent still belongs to it.
        const double hi = i + 1 < n ? m_thresholds[i + 1] : 101.0;
        if (percent >= lo && percent < hi) {
            if (i >= m_colors.getCount() || !isColor(m_colors[i])) return kNoColor;
            return m_colors[i];
        }
    }
    return kNoColor;
}

const KVRGBColor* KVNodeColors::getDefinedColors() {
    return _rgbColors;
}

int32_t KVNodeColors::getDefinedColor(int32_t i) {
    if (i < 0 || i >= kDefinedCount) return kNoColor;
    return int32_t(_rgbColors[i]);
}

int KVNodeColors::write(KVBinStream& stream) const {
    if (int r = stream.write(m_object)) return r;
    if (int r = stream.write(m_value)) return r;
    if (int r = stream.write(m_thresholds)) return r;
    // The mark goes on a copy, as the colours in memory carry no such bit.
    T_KVList<int32_t> saved(m_colors);
    for (int32_t i = 0; i < saved.getCount(); ++i)
        saved[i] = int32_t(uint32_t(saved[i]) | kSavedBit);
    return stream.write(saved);
}

int KVNodeColors::read(KVBinStream& stream) {
    // Everything is read into locals first, so a failed read leaves the object unchanged.
    int32_t object = -1, value = -1;
    if (stream.read(object) || stream.read(value)) return KVBinStream::kReadFailed;
    T_KVList<double> thresholds;
    T_KVList<int32_t> colors;
    if (int r = stream.read(thresholds)) return r;
    if (int r = stream.read(colors)) return r;
    for (int32_t i = 0; i < colors.getCount(); ++i) {
        const uint32_t c = uint32_t(colors[i]);
        if (c & kSavedBit) {
            // White, 0x00FFFFFF, is stored as 0x80FFFFFF and unmasks to itself. kNoColor already
            // has the bit and unmasks to 0x7F000000, which is no colour.
            const uint32_t v = c & ~kSavedBit;
            // The no-colour value keeps its own form, so it reads back as it was set.
            colors[i] = KVIsColor(v) ? int32_t(v) : kNoColor;
        } else {
            // Older records: an index of the defined colours; one out of range is no colour.
            colors[i] = getDefinedColor(int32_t(c));
        }
    }
    set(object, value, thresholds, colors);
    return 0;
}

bool KVNodeColors::operator==(const KVNodeColors& o) const {
    if (m_object != o.m_object || m_value != o.m_value) return false;
    if (m_thresholds.getCount() != o.m_thresholds.getCount() ||
        m_colors.getCount() != o.m_colors.getCount())
        return false;
    // Exact, position by position comparison; set has removed any NaN, which would make a rule
    // differ from itself.
    for (int32_t i = 0; i < m_thresholds.getCount(); ++i)
        if (m_thresholds[i] != o.m_thresholds[i]) return false;
    for (int32_t i = 0; i < m_colors.getCount(); ++i)
        if (m_colors[i] != o.m_colors[i]) return false;
    return true;
}
