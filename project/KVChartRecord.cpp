/*
 * Stores a chart and its settings as a picture record and reads them back. Write and read must go
 * through the same fields in the same order: settings, name, array lengths, point and array
 * counts, the doubles, four name lists, three titles. Nothing in the stream marks a field, so a
 * step added on one side alone shifts all that follows. The reader checks each count before using
 * it and stops at the first failure, passing its code through refuse.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/KVBinStream.h"
#include "data/KVDataBase.h"
#include "project/ChartSettings.h"
#include "project/KVChartData.h"

namespace {

// Doubles are read in slices, so a lying count costs no more than the bytes really there.
constexpr int32_t kSlice = 8192;

// A negative count is bad data even though the stream read it without trouble, so the loops below
// start from zero or more.
int readCount(KVBinStream& in, int32_t& n) {
    if (int r = in.read(n)) return r;
    return n < 0 ? KVBinStream::kBadData : KVBinStream::kOk;
}

int readNames(KVBinStream& in, KVStrList& names) {
    names.clear();
    int32_t n = 0;
    if (int r = readCount(in, n)) return r;
    cstr s;
    // The list grows by one string at a time, so an exaggerated count ends at the stream's first
    // failed read instead of reserving memory up front.
    for (int32_t i = 0; i < n; ++i) {
        if (int r = in.read(s)) return r;
        names.add(s.c());
    }
    return KVBinStream::kOk;
}

int readLengths(KVBinStream& in, T_KVList<int32_t>& lengths) {
    lengths.clear();
    int32_t n = 0;
    if (int r = readCount(in, n)) return r;
    for (int32_t i = 0; i < n; ++i) {
        int32_t v = 0;
        if (int r = readCount(in, v)) return r;
        lengths.push(v);
    }
    return KVBinStream::kOk;
}

// n doubles, each a number: a stored NaN or infinity is a damaged record.
int readDoubles(KVBinStream& in, int32_t n, std::vector<double>& out) {
    out.clear();
    // Holds one slice, 8192 values of 8 bytes, which is 64 KiB of stack.
    unsigned char buffer[kSlice * 8];
    for (int32_t done = 0; done < n;) {
        const int32_t slice = std::min(kSlice, n - done);
        if (int r = in.readBuf(buffer, slice * 8)) return r;
        for (int32_t i = 0; i < slice; ++i) {
            // The stored bytes run from lowest to highest, so taking byte 7 first leaves byte 0 in
            // the lowest place whatever the machine's own order. Six zero bytes followed by F0 3F
            // become 0x3FF0000000000000, which is 1.0.
            uint64_t bits = 0;
            for (int b = 7; b >= 0; --b)
                bits = bits << 8 | buffer[i * 8 + b];
            double v;
            std::memcpy(&v, &bits, 8);
            if (!std::isfinite(v)) return KVBinStream::kBadData;
            out.push_back(v);
        }
        done += slice;
    }
    return KVBinStream::kOk;
}

// Writes exactly n values, since the reader takes n without asking: three values with n = 5 are
// followed by two zeros, and values beyond n are left out.
int writeDoubles(KVBinStream& out, const std::vector<double>& values, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (out.write(i < int32_t(values.size()) ? values[size_t(i)] : 0.0))
            return KVBinStream::kWriteFailed;
    return KVBinStream::kOk;
}

// -1 stands for no object. Without a data base only negative ids can be told wrong.
bool validObject(const KVDataBase* data, int32_t object) {
    if (object == -1) return true;
    if (object < 0) return false;
    return !data || object < data->getAttCount();
}

} // namespace

int ChartSettings::write(KVBinStream& out) const {
    for (int32_t v : {chartType, threeD, xObject, yObject, zObject, reserved, smoothing})
        if (int r = out.write(v)) return r;
    return KVBinStream::kOk;
}

int ChartSettings::read(KVBinStream& in) {
    for (int32_t* v : {&chartType, &threeD, &xObject, &yObject, &zObject, &reserved, &smoothing})
        if (int r = in.read(*v)) return r;
    return KVBinStream::kOk;
}

int KVChartData::write(KVBinStream& out) const {
    if (int r = m_settings.write(out)) return r;
    if (int r = out.write(m_name)) return r;
    if (int r = out.write(m_arrayLengths)) return r;
    const int32_t arrayCount = int32_t(m_arrays.size());
    if (out.write(m_pointCount) || out.write(arrayCount)) return KVBinStream::kWriteFailed;
    // Type 5 has arrays of differing lengths, each written to its own entry in m_arrayLengths; in
    // the other types they all share m_pointCount.
    if (m_settings.chartType == 5) {
        for (int32_t i = 0; i < m_arrayLengths.getCount(); ++i) {
            static const std::vector<double> none;
            const std::vector<double>& values = i < arrayCount ? m_arrays[size_t(i)] : none;
            if (int r = writeDoubles(out, values, m_arrayLengths[i])) return r;
        }
    } else {
        for (const std::vector<double>& values : m_arrays)
            if (int r = writeDoubles(out, values, m_pointCount)) return r;
    }
    for (const KVStrList* names :
         {&m_categoryNames, &m_seriesNames, &m_xValueNames, &m_zValueNames})
        if (int r = out.write(*names)) return r;
    for (const cstr* title : {&m_xTitle, &m_yTitle, &m_zTitle})
        if (int r = out.write(*title)) return r;
    return KVBinStream::kOk;
}

// The message is the same for every cause, while the returned code keeps the cause apart for the
// caller.
int KVChartData::refuse(int code) {
    error(kDamagedRecord);
    return code;
}

int KVChartData::read(KVDataBase* data, KVBinStream& in) {
    m_data = data;
    // Emptied before the first read, so a refused record leaves no series of an earlier chart.
    clearSeries();
    m_records.clear();
    if (int r = m_settings.read(in)) return refuse(r);
    // The chart window reads the type's row and the objects' types: neither may be out of range.
    if (m_settings.chartType < 0 || m_settings.chartType >= ChartSettings::kTypeCount ||
        !validObject(data, m_settings.xObject) || !validObject(data, m_settings.yObject) ||
        !validObject(data, m_settings.zObject))
        return refuse(KVBinStream::kBadData);
    if (int r = in.read(m_name)) return refuse(r);
    m_xObject = m_settings.xObject;
    m_yObject = m_settings.yObject;
    m_zObject = m_settings.zObject;
    if (int r = readLengths(in, m_arrayLengths)) return refuse(r);
    int32_t arrayCount = 0;
    if (in.read(m_pointCount) || in.read(arrayCount)) return refuse(KVBinStream::kReadFailed);
    // The limit on arrays matters most with a point count of 0: such arrays take no bytes, so the
    // end of the stream would never stop the loop.
    if (m_pointCount < 0 || arrayCount < 0 || arrayCount > kMaxArrays)
        return refuse(KVBinStream::kBadData);
    const bool byGroup = m_settings.chartType == 5;
    if (byGroup) {
        // One array per length, none longer than the point count the chart is sized by.
        if (arrayCount != m_arrayLengths.getCount()) return refuse(KVBinStream::kBadData);
        for (int32_t i = 0; i < arrayCount; ++i)
            if (m_arrayLengths[i] > m_pointCount) return refuse(KVBinStream::kBadData);
    }
    // Reserves for 8192 arrays at most; a larger count makes the vector grow as arrays really
    // arrive.
    m_arrays.reserve(size_t(std::min(arrayCount, kSlice)));
    for (int32_t i = 0; i < arrayCount; ++i) {
        std::vector<double> values;
        if (int r = readDoubles(in, byGroup ? m_arrayLengths[i] : m_pointCount, values))
            return refuse(r);
        m_arrays.push_back(std::move(values));
    }
    for (KVStrList* names : {&m_categoryNames, &m_seriesNames, &m_xValueNames, &m_zValueNames})
        if (int r = readNames(in, *names)) return refuse(r);
    for (cstr* title : {&m_xTitle, &m_yTitle, &m_zTitle})
        if (int r = in.read(*title)) return refuse(r);
    return KVBinStream::kOk;
}
