// The colouring rule of node boxes: an object, one of its values, and percentage thresholds with
// one colour each (0x00BBGGRR; above 0xFFFFFF is no colour).
#pragma once

#include <cstdint>

#include "graph/KVColor.h"
#include "util/T_KVList.h"

class KVBinStream;

class KVNodeColors {
public:
    static constexpr int32_t kNoColor = int32_t(0xFF000000u);
    static constexpr int kDefinedCount = 8;

    KVNodeColors();
    KVNodeColors(const KVNodeColors& other);
    KVNodeColors& operator=(const KVNodeColors& other);
    ~KVNodeColors();

    // Thresholds outside 0..100 are dropped together with their colours; no sorting.
    void set(int32_t object, int32_t value, const T_KVList<double>& thresholds,
             const T_KVList<int32_t>& colors);

    int32_t getAttribute() const { return m_object; }
    int32_t getValue() const { return m_value; }
    const T_KVList<double>& getThresholds() const { return m_thresholds; }
    const T_KVList<int32_t>& getColors() const { return m_colors; }

    int32_t getPackedColor(double percent) const;

    static const KVRGBColor* getDefinedColors();
    // kNoColor for an index outside 0..7.
    static int32_t getDefinedColor(int32_t i);

    // The saved record; 0 or the stream's code.
    int write(KVBinStream& stream) const;
    int read(KVBinStream& stream);

    bool operator==(const KVNodeColors& other) const;
    bool operator!=(const KVNodeColors& other) const { return !(*this == other); }

    static const KVRGBColor _rgbColors[kDefinedCount];

private:
    int32_t m_object = -1;
    int32_t m_value = -1;
    T_KVList<double> m_thresholds{16, 16};
    T_KVList<int32_t> m_colors{16, 16};
};
