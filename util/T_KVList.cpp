/*
 * Prints an integer list by writing the separator before each item except the first, so an empty
 * list prints nothing.
 */
#include "util/T_KVList.h"

#include <ostream>

std::ostream& operator<<(std::ostream& out, const T_KVList<int32_t>& list) {
    for (int32_t i = 0; i < list.getCount(); ++i) {
        if (i) out << ", ";
        out << list[i];
    }
    return out;
}
