/*
 * Lends work arrays that outlive each call: they grow but never shrink, keep old contents, and a
 * larger request can invalidate the pointer handed out before.
 */
#include "attributes/KVIndScratch.h"

namespace {
template <class T> T* grown(std::vector<T>& v, long size) {
    if (long(v.size()) < size) v.resize(size_t(size));
    return v.data();
}
} // namespace

namespace KVIndScratch {
int32_t* branches(long size) {
    static std::vector<int32_t> v;
    return grown(v, size);
}

double* weights(long size) {
    static std::vector<double> v;
    return grown(v, size);
}

unsigned char* marks(long size) {
    static std::vector<unsigned char> v;
    return grown(v, size);
}
} // namespace KVIndScratch
