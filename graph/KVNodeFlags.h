// Bits of the flags word that a host node and the drawing library share.
#pragma once

#include <cstdint>

enum KVNodeFlags : uint32_t {
    KVNodeSelected = 0x1,
    KVNodeHasLabel = 0x2,
    KVNodeLabelOwned = 0x20,
    KVNodeCollapsed = 0x40,
    KVNodeHasBkgColor = 0x80,
    KVNodeHasTextColor = 0x100,
};
