#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/KVIndExampleSet.h"

// What differs between the value storages of the columns: the unknown value, how a stored
// value reads as a double, and how two values compare.
template <class T> struct KVIndStorage;

// Unknown real: the data base's column marker, compared as its eight bytes.
inline double kvindUnknownReal() {
    const uint64_t bits = 0x0000000000D1FFFFull;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

template <> struct KVIndStorage<double> {
    static constexpr int32_t code = 8;
    static constexpr bool isCode = false;
    static bool isUnknown(double v, uint32_t) { return std::memcmp(&v, &kUnknown, 8) == 0; }
    static double unknown(uint32_t) { return kvindUnknownReal(); }
    static double toDouble(double v) { return v; }
    static constexpr double lowest = -1.7976931348623157e308;
    static constexpr double highest = 1.7976931348623157e308;
    static inline const double kUnknown = kvindUnknownReal();
};

template <class S, int32_t Code> struct KVIndSignedStorage {
    static constexpr int32_t code = Code;
    static constexpr bool isCode = false;
    static bool isUnknown(S v, uint32_t) { return v == unknown(0); }
    static S unknown(uint32_t) {
        if constexpr (sizeof(S) == 1)
            return S(-128);
        else if constexpr (sizeof(S) == 2)
            return S(-32768);
        else
            return S(INT32_MIN);
    }
    // char is the data base's 8-bit signed storage, whatever the platform's char signedness.
    static double toDouble(S v) { return double(static_cast<std::make_signed_t<S>>(v)); }
    // Every value the storage can hold but the unknown one.
    static constexpr double lowest = sizeof(S) == 1   ? -127.0
                                     : sizeof(S) == 2 ? -32767.0
                                                      : -2147483647.0;
    static constexpr double highest = sizeof(S) == 1   ? 127.0
                                      : sizeof(S) == 2 ? 32767.0
                                                       : 2147483647.0;
};

template <class U, int32_t Code> struct KVIndCodeStorage {
    static constexpr int32_t code = Code;
    static constexpr bool isCode = true;
    static bool isUnknown(U v, uint32_t domain) { return uint32_t(v) == domain; }
    static U unknown(uint32_t domain) { return U(domain); }
    static double toDouble(U v) { return double(v); }
    static constexpr double lowest = 0.0;
    static constexpr double highest = double(U(~U(0)));
};

template <> struct KVIndStorage<char> : KVIndSignedStorage<char, 1> {};
template <> struct KVIndStorage<short> : KVIndSignedStorage<short, 3> {};
template <> struct KVIndStorage<int> : KVIndSignedStorage<int, 5> {};
template <> struct KVIndStorage<unsigned char> : KVIndCodeStorage<unsigned char, 2> {};
template <> struct KVIndStorage<unsigned short> : KVIndCodeStorage<unsigned short, 4> {};
template <> struct KVIndStorage<unsigned int> : KVIndCodeStorage<unsigned int, 6> {};

// Weight of the record at position i of a set, read without re-testing the set's kind.
struct KVIndWeightReader {
    const double* own = nullptr;
    const double* engine = nullptr;

    // unitWeights, when given, is an engine weight list known to hold 1.0 for every record.
    explicit KVIndWeightReader(const KVIndExampleSet& set,
                               const T_KVList<double>* unitWeights = nullptr) {
        if (set.hasWeights())
            own = set.getWeights().getList();
        else if (set.getEngineWeights() && set.getEngineWeights()->getCount() > 0 &&
                 set.getEngineWeights() != unitWeights)
            engine = set.getEngineWeights()->getList();
    }
    double operator()(long i, int32_t record) const {
        return own ? own[i] : engine ? engine[record] : 1.0;
    }
};
