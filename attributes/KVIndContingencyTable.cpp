/*
 * Computes the margins of a table of classes by columns and tests it with chi-square. The margins
 * live in the same cell array as the data: the last row holds column totals and the last column
 * row totals. khi2 reads them, so computeMargins must have run after the last change of the cells.
 * khi2Probability turns the statistic into an upper-tail probability, and khi2Significant compares
 * that with a threshold.
 */
#include "attributes/KVIndContingencyTable.h"

#include <cmath>

namespace {
// Entry i is the upper-tail probability for column i of kCritical, so both must keep the same
// order and length.
const double kProbabilities[21] = {0.0005, 0.001, 0.005, 0.01, 0.025, 0.05,  0.1,
                                   0.2,    0.3,   0.4,   0.5,  0.6,   0.7,   0.8,
                                   0.9,    0.95,  0.975, 0.99, 0.995, 0.999, 0.9995};

// Upper-tail critical values of the chi-square distribution, degrees of freedom 1 to 9.
const double kCritical[9][21] = {
    {12.11527165,  10.82735988,   7.879399844,   6.634891297,  5.023902594,     3.841455338,
     2.705540585,  1.642374415,   1.074194171,   0.7083263008, 0.4549364231,    0.2749958977,
     0.1484718618, 0.06418475467, 0.01579077409, 0.00393214,   0.0009820691172, 0.0001570878579,
     3.92713e-05,  1.56986e-06,   3.92946e-07},
    {15.20180492,   13.81551056,    10.59663473,   9.210340372,  7.377758908,   5.991464547,
     4.605170186,   3.218875825,    2.407945609,   1.832581464,  1.386294361,   1.021651248,
     0.7133498879,  0.4462871026,   0.2107210313,  0.1025865888, 0.05063561597, 0.02010067171,
     0.01002508365, 0.002001000667, 0.001000250083},
    {17.72999623,   16.2662362,    12.83815647,  11.34486673,  9.348403604,  7.814727903,
     6.251388631,   4.641627676,   3.664870783,  2.946166073,  2.365973884,  1.869168403,
     1.423652243,   1.005174013,   0.5843743742, 0.3518463177, 0.2157952826, 0.1148318019,
     0.07172177459, 0.02429758582, 0.01527896724},
    {19.997355,    18.46682695,   14.860259,    13.27670414,  11.14328678,  9.487729037,
     7.77944034,   5.988616694,   4.878432967,  4.044626491,  3.35669398,   2.752842684,
     2.194698421,  1.648776618,   1.063623217,  0.7107230214, 0.4844185571, 0.2971094805,
     0.2069890935, 0.09080403554, 0.06392204451},
    {22.10532678,  20.51500565,  16.74960234, 15.08627247, 12.83250199,  11.07049769,
     9.2363569,    7.289276127,  6.064429984, 5.131867074, 4.351460191,  3.655499623,
     2.999908133,  2.342534306,  1.610307987, 1.145476226, 0.8312116135, 0.5542980767,
     0.4117419038, 0.2102126026, 0.1581375229},
    {24.10279899, 22.45774448, 18.54758418, 16.81189383,  14.44937534,  12.59158724,  10.64464068,
     8.55805972,  7.231135332, 6.210757195, 5.348120627,  4.570153808,  3.827551588,  3.070088405,
     2.204130656, 1.635382894, 1.237344246, 0.8720903302, 0.6757267775, 0.3810667551, 0.2994076998},
    {26.01776771, 24.32188635, 20.27773987, 18.47530691, 16.01276427,  14.06714045,  12.01703662,
     9.8032499,   8.383430829, 7.283207633, 6.345811196, 5.49323486,   4.671330449,  3.822321908,
     2.833106918, 2.167349909, 1.689869181, 1.239042306, 0.9892556831, 0.5984937524, 0.484874991},
    {27.8680464,  26.12448156, 21.95495499, 20.09023503, 17.53454614, 15.50731306,  13.36156614,
     11.03009143, 9.524458193, 8.350525468, 7.344121498, 6.42264556,  5.527422085,  4.593573612,
     3.489539126, 2.732636793, 2.179730747, 1.646497373, 1.344413087, 0.8571048273, 0.7103793246},
    {29.6658081,  27.87716487, 23.58935078, 21.66599433, 19.0227678,  16.9189776,  14.68365657,
     12.24214547, 10.65637201, 9.413640094, 8.342832692, 7.357034502, 6.393305964, 5.380053212,
     4.168159008, 3.325112843, 2.7003895,   2.087900736, 1.734932905, 1.151949546, 0.971699449},
};

// Critical values fall along a kCritical row while the probabilities rise. The result is
// interpolated linearly between the two neighbours of x: with one degree of freedom, x = 3.0 lies
// between 3.841 (0.05) and 2.706 (0.1) and gives about 0.087. Values beyond the ends are held at
// 0.0005 and 0.9995.
double probabilityFromRow(const double* c, double x) {
    if (x > c[0]) return kProbabilities[0];
    if (x < c[20]) return kProbabilities[20];
    int k = 0;
    while (k < 20 && !(x > c[k + 1]))
        ++k;
    // Reached when x equals the last critical value; going on would read past the row.
    if (k == 20) return kProbabilities[20];
    return kProbabilities[k] +
           (kProbabilities[k + 1] - kProbabilities[k]) * (x - c[k]) / (c[k + 1] - c[k]);
}
} // namespace

_KVIndSplitTable* KVIndContingencyTable::newTable(long columns) const {
    // m_rows counts two rows beyond the classes, so the class count alone is passed on.
    return new KVIndContingencyTable(columns, m_rows - 2);
}

// The second last column gets its own total but stays out of the row sums and the grand total.
// With C = 5, the rows 4 6 0 | 2 and 1 3 5 | 1 get the sums 10 and 9, and the totals row becomes 5
// 9 5 | 3 | 19.
void KVIndContingencyTable::computeMargins() {
    const long C = m_columns;
    double* totals = m_cells + (m_rows - 1) * C;
    // The totals are accumulated below, so a repeated call must start from zero.
    for (long j = 0; j < C; ++j)
        totals[j] = 0.0;
    for (long v = 0; v < m_rows - 2; ++v) {
        double* row = m_cells + v * C;
        double sum = 0.0;
        for (long j = 0; j < C - 2; ++j) {
            sum += row[j];
            totals[j] += row[j];
        }
        row[C - 1] = sum;
        totals[C - 2] += row[C - 2];
    }
    double grand = 0.0;
    for (long j = 0; j < C - 2; ++j)
        grand += totals[j];
    totals[C - 1] = grand;
}

int KVIndContingencyTable::power(double* power) const {
    return giniPower(power);
}

// Sums (observed - expected)² / expected over the class rows and all but the last two columns. For
// the cells 30 10 and 10 30, each expected value is 40 / 80 * 40 = 20, so x = 4 * 100 / 20 = 20.
// Returns 0 on success.
long KVIndContingencyTable::khi2(double* out) const {
    const long C = m_columns;
    const long classes = m_rows - 2;
    const double* totals = m_cells + (m_rows - 1) * C;
    double N = 0.0;
    for (long v = 0; v < classes; ++v)
        N += m_cells[v * C + C - 1];
    // With almost no weight there is nothing to test; 1 is returned and *out stays unset. This
    // also keeps N from being a zero divisor.
    if (N < kKVIndMinWeight) return 1;
    double x = 0.0;
    for (long v = 0; v < classes; ++v) {
        const double rowTotal = m_cells[v * C + C - 1];
        for (long j = 0; j < C - 2; ++j) {
            const double e = rowTotal / N * totals[j];
            // An empty class or column has an expected value of 0; skipping it avoids a division
            // by zero.
            if (e > kKVIndMinWeight) {
                const double d = m_cells[v * C + j] - e;
                x += d * d / e;
            }
        }
    }
    *out = x;
    return 0;
}

double KVIndContingencyTable::khi2Probability(double x) const {
    // Classes less one times data columns less one; both counts are two below the table's
    // dimensions, hence the 3.
    const double df = double(m_columns - 3) * double(m_rows - 3);
    if (df < 10) {
        if (df < 1) return probabilityFromRow(kProbabilities, x);
        return probabilityFromRow(kCritical[long(df) - 1], x);
    }
    // From 10 degrees of freedom on, the Wilson-Hilferty cube root turns x into a nearly standard
    // normal z. With df = 12, x = 21.03 gives z of about 1.65 and a probability of about 0.05.
    const double z = (std::cbrt(x / df) + 2.0 / (9.0 * df) - 1.0) * std::sqrt(4.5 * df);
    // The polynomial below holds for z from 0 up. A negative z means a probability above one half,
    // reported as -1.
    if (z < 0) return -1.0;
    const double t = 1.0 / (1.0 + 0.2316419 * z);
    const double poly =
        t * (0.31938153 +
             t * (-0.356563782 + t * (1.781477937 + t * (-1.821255978 + t * 1.330274429))));
    return std::exp(-z * z / 2.0) / std::sqrt(6.28318530718) * poly;
}

long KVIndContingencyTable::khi2Significant(double probability, double threshold) {
    // The mark -1 must be ruled out first, because it would pass the comparison with any ordinary
    // threshold.
    return probability != -1.0 && probability <= threshold ? 1 : 0;
}
