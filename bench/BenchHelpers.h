// Pieces the benchmark programs share: timing, memory, a fast generator and the two timed
// passes of a conversion.
#pragma once

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "import/KVDBConversion.h"

namespace bench {

inline double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

inline long peakMB() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024;
}

// The process's largest resident size since the last resetPeak (VmHWM), in MB; -1 when unknown.
inline long peakSinceResetMB() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb < 0 ? -1 : kb / 1024;
}

// Starts peakSinceResetMB again from the present resident size, the heap's free memory given
// back first.
inline void resetPeak() {
    malloc_trim(0);
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Removes a data file the benchmark wrote, or, with KV_BENCH_OUT=DIR, moves it there as name,
// so two builds' outputs can be compared byte for byte.
inline void dropOutput(const char* path, const char* name) {
    if (const char* dir = std::getenv("KV_BENCH_OUT"))
        std::rename(path, (std::string(dir) + "/" + name).c_str());
    else
        std::remove(path);
}

inline int keepGoing(int, void*) {
    return 1;
}

// xorshift64: the same rows for the same seed, fast enough to be no part of a figure.
struct Random {
    uint64_t s;
    uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
};

// The columns age to tag of the generated CSVs, from three draws, without a separator at
// either end; returns the length written, as snprintf does.
inline int csvColumns(char* line, size_t size, uint64_t a, uint64_t b, uint64_t c) {
    static const char* const kWords[] = {"north", "south", "east",  "west", "red",   "green",
                                         "blue",  "gold",  "alpha", "beta", "gamma", "delta",
                                         "yes",   "no",    "maybe", "none"};
    return std::snprintf(
        line, size,
        "%d,%d,%d,%d,%d,%d,%d.%02d,%d.%d,%d.%d,%d.%d,0.%03d,%04d-%02d-%02d,%04d-%02d-%02d,"
        "%s,%s,%c,%s,c%d,t%d",
        int(a % 90), int((a >> 20) % 1000), 1950 + int((a >> 30) % 70), int(b % 100),
        int((b >> 10) % 50), int((b >> 40) % 9999), int(c % 500), int((c >> 8) % 100),
        int((c >> 16) % 20), int((c >> 24) % 10), 40 + int((c >> 30) % 60), int((c >> 36) % 10),
        150 + int((a >> 40) % 50), int((a >> 46) % 10), int((b >> 50) % 1000), 1990 + int(a % 30),
        1 + int(b % 12), 1 + int(c % 28), 2000 + int(b % 20), 1 + int((a >> 5) % 12),
        1 + int((b >> 5) % 28), kWords[a % 4], kWords[4 + b % 4], 'A' + int(c % 26),
        kWords[12 + (a >> 3) % 4], int((b >> 7) % 300), int((c >> 9) % 2000));
}
inline const char kCsvColumns[] =
    "age,count,year,score,rank,code,price,rate,weight,height,ratio,start,end,"
    "region,colour,letter,answer,city,tag";

struct PassTimes {
    int result = 0;
    const char* failed = nullptr; // "first pass" or "second pass" when result is not 0
    double first = 0;
    double second = 0;
};

// Both passes of a conversion into out, timed apart; the second runs only after the first
// succeeded.
inline PassTimes timePasses(KVDBConversion& conversion, const char* out) {
    PassTimes p;
    auto t = std::chrono::steady_clock::now();
    p.result = conversion.CompleteAttributeArray();
    p.first = seconds(t);
    if (p.result) p.failed = "first pass";
    t = std::chrono::steady_clock::now();
    if (p.result == 0) {
        p.result = conversion.CreateDataFile(out);
        if (p.result) p.failed = "second pass";
    }
    p.second = seconds(t);
    return p;
}

} // namespace bench
