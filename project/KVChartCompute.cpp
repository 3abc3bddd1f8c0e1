#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "attributes/_KVIndAttributeData.h"
#include "data/KVDataBase.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndNode.h"
#include "engine/KVIndWorkers.h"
#include "project/KVChartAccumulator.h"
#include "project/KVChartData.h"
#include "project/KVProject.h"

namespace {

// A value that takes part in a chart: known and a number. The unknown-real marker's bits are
// read once: the values of millions of records are tested.
struct ChartValues {
    uint64_t unknown = std::bit_cast<uint64_t>(KVDataBase::unknownDouble());
    bool operator()(double v) const {
        return std::bit_cast<uint64_t>(v) != unknown && std::isfinite(v);
    }
};

// Records read, filled or added per task on the engine's threads.
constexpr long kRecordsPerTask = 1 << 16;

// The engine's threads for the work of a chart.
KVChartData::Runner runnerOf(KVIndMotor* motor) {
    KVIndWorkers* workers = &motor->getWorkers();
    return
        [workers](long count, const std::function<void(long)>& task) { workers->run(count, task); };
}

// The group of a symbolic value code among names (the value names and "?"): codes outside the
// values go to the last group, that of unknown values.
size_t groupOf(double code, int32_t groups) {
    const int32_t last = groups - 1;
    if (code >= 0 && code < double(last) && code == std::floor(code)) return size_t(code);
    return size_t(last < 0 ? 0 : last);
}

const char* nameOf(const KVStrList& names, double code) {
    if (code >= 0 && code < double(names.getCount()) && code == std::floor(code))
        return names[int32_t(code)];
    return "?";
}

// The grid of a density chart: 101 points from one bandwidth below the minimum to one above
// the maximum. Near the ends of the double range the plain form overflows; the ends are then
// clamped and the points taken from the nearer end.
void makeGrid(double minimum, double maximum, double h, double* grid) {
    const int32_t last = KVChartData::kGridPoints - 1;
    const double low = minimum - h;
    const double step = (maximum + h - low) / last;
    bool finite = std::isfinite(low) && std::isfinite(step);
    for (int32_t i = 0; finite && i <= last; ++i) {
        grid[i] = low + i * step;
        finite = std::isfinite(grid[i]);
    }
    if (finite) return;
    const double from = std::max(minimum - h, -DBL_MAX);
    const double to = std::min(maximum + h, DBL_MAX);
    const double safeStep = to / last - from / last;
    for (int32_t i = 0; i <= last; ++i)
        grid[i] = i <= last / 2 ? from + i * safeStep : to - (last - i) * safeStep;
}

} // namespace

int KVChartData::compute(KVIndNode* node) {
    try {
        clearSeries();
        const int32_t type = m_settings.chartType;
        if (type < 0 || type >= ChartSettings::kTypeCount || !m_data) return error(kCannotCreate);
        KVIndMotor* motor = node        ? node->getMotor()
                            : m_motor   ? m_motor
                            : m_project ? m_project->GetMotor()
                                        : nullptr;
        return (type == 4 || type == 5) ? computePoints(motor) : computeSeries(motor);
    } catch (const std::exception& e) {
        return error(kCannotCreate, e);
    } catch (...) {
        return error(kCannotCreate);
    }
}

void KVChartData::readValueNames(int32_t object, KVStrList& names) const {
    m_data->getDomain(object, names, 0);
    names.add("?");
}

int KVChartData::readValues(KVIndMotor* motor, const std::vector<int32_t>& objects,
                            std::vector<std::vector<double>>& columns,
                            std::vector<double>* weights) {
    if (!motor) return error(kCannotCreate);
    // The records are numbers from 1; the engine holds its values and weights by index, and
    // its translation list gives the number of each index.
    const T_KVList<int32_t>& numbers = motor->getTranslateList();
    const int32_t engineCount = numbers.getCount();
    const int32_t count = m_records.getCount();
    std::vector<int32_t> indexes(static_cast<size_t>(count));
    std::unordered_map<int32_t, int32_t> byNumber;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t number = m_records[i];
        int32_t index = number - 1;
        if (index < 0 || index >= engineCount || numbers[index] != number) {
            if (byNumber.empty())
                for (int32_t j = 0; j < engineCount; ++j)
                    byNumber.emplace(numbers[j], j);
            auto it = byNumber.find(number);
            if (it == byNumber.end()) return error(kCannotCreate);
            index = it->second;
        }
        indexes[size_t(i)] = index;
    }

    columns.assign(objects.size(), {});
    const Runner run = runnerOf(motor);
    const long tasks = (long(count) + kRecordsPerTask - 1) / kRecordsPerTask;
    const double unknown = KVDataBase::unknownDouble();
    for (size_t k = 0; k < objects.size(); ++k) {
        const _KVIndAttributeData* column = motor->getAttributedataList(objects[k]);
        if (!column || column->getCount() < engineCount) return error(kCannotCreate);
        const bool symbolic = isChartSymbolicType(m_data->attributeType(objects[k]));
        std::vector<double>& out = columns[k];
        out.resize(size_t(count));
        std::atomic<bool> failed{false};
        run(tasks, [&](long task) {
            const int32_t end = int32_t(std::min<long>(count, (task + 1) * kRecordsPerTask));
            for (int32_t i = int32_t(task * kRecordsPerTask); i < end; ++i) {
                double v = 0;
                if (column->getColumnValue(indexes[size_t(i)], symbolic ? 1 : 0, &v))
                    out[size_t(i)] = v;
                else if (symbolic)
                    failed = true;
                else
                    out[size_t(i)] = unknown;
            }
        });
        if (failed) return error(kCannotCreate);
    }
    if (weights) {
        const T_KVList<double>& engineWeights = motor->getWeights();
        if (engineWeights.getCount() < engineCount) return error(kCannotCreate);
        weights->resize(size_t(count));
        for (int32_t i = 0; i < count; ++i)
            (*weights)[size_t(i)] = engineWeights[indexes[size_t(i)]];
    }
    return 0;
}

int KVChartData::computePoints(KVIndMotor* motor) {
    const bool byZ = m_settings.chartType == 5;
    auto numeric = [this](int32_t a) {
        return m_data->validAttribute(a) && isChartNumericType(m_data->attributeType(a));
    };
    if (!numeric(m_xObject) || !numeric(m_yObject)) return error(kCannotCreate);
    if (byZ && !(m_data->validAttribute(m_zObject) &&
                 isChartSymbolicType(m_data->attributeType(m_zObject))))
        return error(kCannotCreate);

    std::vector<int32_t> objects{m_xObject, m_yObject};
    if (byZ) {
        readValueNames(m_zObject, m_zValueNames);
        objects.push_back(m_zObject);
    }
    std::vector<std::vector<double>> columns;
    if (int r = readValues(motor, objects, columns, nullptr)) return r;
    const std::vector<double>& xs = columns[0];
    const std::vector<double>& ys = columns[1];

    const int32_t groupCount = byZ ? m_zValueNames.getCount() : 1;
    const ChartValues isChartValue;
    std::vector<std::vector<double>> groupX(static_cast<size_t>(groupCount)),
        groupY(static_cast<size_t>(groupCount));
    for (size_t i = 0; i < xs.size(); ++i) {
        if (!isChartValue(xs[i]) || !isChartValue(ys[i])) continue;
        const size_t g = byZ ? groupOf(columns[2][i], groupCount) : 0;
        groupX[g].push_back(xs[i]);
        groupY[g].push_back(ys[i]);
    }
    if (!byZ) {
        m_pointCount = int32_t(groupX[0].size());
        m_arrays.push_back(std::move(groupX[0]));
        m_arrays.push_back(std::move(groupY[0]));
        return 0;
    }
    for (int32_t g = 0; g < groupCount; ++g) {
        const int32_t length = int32_t(groupX[size_t(g)].size());
        if (length == 0) continue;
        m_arrays.push_back(std::move(groupX[size_t(g)]));
        m_arrays.push_back(std::move(groupY[size_t(g)]));
        for (int twice = 0; twice < 2; ++twice) {
            m_arrayLengths.push(length);
            m_seriesNames.add(m_zValueNames[g]);
        }
        m_pointCount = std::max(m_pointCount, length);
    }
    return 0;
}

int KVChartData::computeSeries(KVIndMotor* motor) {
    if (!m_data->validAttribute(m_xObject)) return error(kCannotCreate);
    const bool withZ = m_zObject != -1;
    if (withZ && !(m_data->validAttribute(m_zObject) &&
                   isChartSymbolicType(m_data->attributeType(m_zObject))))
        return error(kCannotCreate);

    readValueNames(m_xObject, m_xValueNames);
    std::vector<int32_t> objects{m_xObject};
    if (withZ) {
        readValueNames(m_zObject, m_zValueNames);
        objects.push_back(m_zObject);
    }
    std::vector<std::vector<double>> columns;
    std::vector<double> weights;
    if (int r = readValues(motor, objects, columns, &weights)) return r;

    const int32_t groupCount = withZ ? m_zValueNames.getCount() : 0;
    Accumulator total;
    std::vector<Accumulator> byZ(static_cast<size_t>(groupCount));
    const std::vector<double>& xs = columns[0];
    // The records that count, and the group of each: a weight that is not a number would
    // spoil every sum, so such a record counts as absent.
    const ChartValues isChartValue;
    std::vector<int32_t> groups(xs.size());
    const Runner run = runnerOf(motor);
    const long tasks = (long(xs.size()) + kRecordsPerTask - 1) / kRecordsPerTask;
    run(tasks, [&](long task) {
        const size_t end = std::min(xs.size(), size_t(task + 1) * kRecordsPerTask);
        for (size_t i = size_t(task) * kRecordsPerTask; i < end; ++i)
            groups[i] = !isChartValue(xs[i]) || !std::isfinite(weights[i]) ? -1
                        : withZ ? int32_t(groupOf(columns[1][i], groupCount))
                                : 0;
    });
    // The records of each group in their order, so that each accumulator, on a thread of its
    // own, reads only its records.
    std::vector<size_t> starts(size_t(groupCount) + 2, 0);
    std::vector<uint32_t> byGroup;
    if (withZ) {
        for (int32_t g : groups)
            if (g >= 0) ++starts[size_t(g) + 2];
        for (size_t g = 2; g < starts.size(); ++g)
            starts[g] += starts[g - 1];
        byGroup.resize(starts.back());
        for (size_t i = 0; i < xs.size(); ++i)
            if (groups[i] >= 0) byGroup[starts[size_t(groups[i]) + 1]++] = uint32_t(i);
    }
    total.reserve(withZ ? starts.back() : xs.size());
    for (size_t g = 0; g < byZ.size(); ++g)
        byZ[g].reserve(starts[g + 1] - starts[g]);
    // The total curve of a numeric X split by Z is the sum of the groups' curves: the
    // total's values are then neither gathered nor ordered a second time.
    const bool densities = !isChartSymbolicType(m_data->attributeType(m_xObject));
    const bool totalOfGroups = densities && withZ;
    run(long(groupCount) + 1, [&](long a) {
        if (a == 0) {
            if (totalOfGroups) return;
            for (size_t i = 0; i < xs.size(); ++i)
                if (groups[i] >= 0) total.add(xs[i], weights[i]);
            return;
        }
        for (size_t k = starts[size_t(a) - 1]; k < starts[size_t(a)]; ++k)
            byZ[size_t(a - 1)].add(xs[byGroup[k]], weights[byGroup[k]]);
    });
    groups = {};
    byGroup = {};
    // One after the other, each ordered on every thread when it has many values.
    if (!totalOfGroups) total.complete(run);
    for (Accumulator& a : byZ)
        a.complete(run);
    if (totalOfGroups) total.completeFrom(byZ);

    if (!densities)
        computeFrequencies(total, byZ);
    else
        computeDensities(total, byZ, totalOfGroups, run);
    return 0;
}

void KVChartData::computeFrequencies(const Accumulator& total,
                                     const std::vector<Accumulator>& byZ) {
    const std::vector<Accumulator::Entry>& categories = total.getValues();
    m_pointCount = int32_t(categories.size());
    for (const Accumulator::Entry& e : categories)
        m_categoryNames.add(nameOf(m_xValueNames, e.value));
    if (byZ.empty()) {
        std::vector<double> weights;
        weights.reserve(categories.size());
        for (const Accumulator::Entry& e : categories)
            weights.push_back(e.weight);
        m_arrays.push_back(std::move(weights));
        m_seriesNames.add("");
        return;
    }
    for (size_t g = 0; g < byZ.size(); ++g) {
        // The unknown values' series only when some record has an unknown value: a legend
        // entry "?" with nothing behind it reads as data.
        if (g + 1 == byZ.size() && byZ[g].getValues().empty()) continue;
        std::vector<double> weights;
        weights.reserve(categories.size());
        for (const Accumulator::Entry& e : categories)
            weights.push_back(byZ[g].weightOf(e.value));
        m_arrays.push_back(std::move(weights));
        m_seriesNames.add(m_zValueNames[int32_t(g)]);
    }
}

void KVChartData::computeDensities(const Accumulator& total, const std::vector<Accumulator>& byZ,
                                   bool totalOfGroups, const Runner& run) {
    // Without a known value there is no range to draw over: no series.
    if (!total.holdsValues()) return;
    double h = 0.1 * total.getStandardDeviation();
    if (!(h > 0)) h = 0.1;
    if (m_settings.smoothing == 0)
        h /= 2;
    else if (m_settings.smoothing == 2)
        h *= 2;
    m_kernel = KernelParameters{h, 7.0};

    std::vector<double> grid(static_cast<size_t>(kGridPoints));
    makeGrid(total.getMinimum(), total.getMaximum(), h, grid.data());

    // Every curve at once, each on a thread.
    std::vector<std::vector<double>> curves(byZ.size() + 1,
                                            std::vector<double>(static_cast<size_t>(kGridPoints)));
    run(long(curves.size()), [&](long c) {
        if (c == 0 && totalOfGroups) return;
        const Accumulator& a = c == 0 ? total : byZ[size_t(c - 1)];
        a.density(grid.data(), kGridPoints, h, m_kernel.cutOff, curves[size_t(c)].data());
    });
    if (totalOfGroups)
        for (size_t g = 1; g < curves.size(); ++g)
            for (size_t i = 0; i < curves[0].size(); ++i)
                curves[0][i] += curves[g][i];
    std::vector<double> curve = std::move(curves[0]);
    // Scaled so that the total's peak is 100; a peak so small that a hundredth of it loses
    // precision is divided by first.
    const double peak = *std::max_element(curve.begin(), curve.end());
    const double scale = peak > 0 ? peak / 100 : 0.01;
    const bool tiny = peak > 0 && scale < DBL_MIN;
    auto scaled = [&](double v) { return tiny ? v / peak * 100 : v / scale; };
    for (double& v : curve)
        v = scaled(v);

    m_arrays.push_back(grid);
    m_seriesNames.add(seriesLabel(kTotal));
    m_arrays.push_back(std::move(curve));
    m_seriesNames.add(seriesLabel(kTotal));

    for (size_t g = 0; g < byZ.size(); ++g) {
        std::vector<double> values = std::move(curves[g + 1]);
        bool any = false;
        for (double& v : values) {
            v = scaled(v);
            any = any || v != 0;
        }
        if (!any) continue;
        m_arrays.push_back(std::move(values));
        m_seriesNames.add(m_zValueNames[int32_t(g)]);
    }
    m_pointCount = kGridPoints;
}
