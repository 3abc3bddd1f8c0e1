#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Work arrays indexed by record index, kept between calls so that splitting a small node costs
// its own records only, never the length of the column. Each user writes the entries of the
// records it reads before reading them. The engine runs on one thread.
namespace KVIndScratch {
int32_t* branches(long size);
double* weights(long size);
unsigned char* marks(long size);
} // namespace KVIndScratch
