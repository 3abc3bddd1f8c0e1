// What the benchmarks that grow trees share.
#pragma once

#include "engine/KVIndNode.h"

namespace bench {
inline long countNodes(KVIndNode* root) {
    long count = 0;
    root->forEachNodeBefore(
        [](KVIndNode*, void* user) {
            ++*static_cast<long*>(user);
            return 0;
        },
        &count);
    return count;
}
} // namespace bench
