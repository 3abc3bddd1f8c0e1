#pragma once

// Progress of a conversion or of engine start-up: percent done and the caller's pointer.
// A conversion stops at once when it returns 0; engine start-up ignores the result.
typedef int (*KVProgressCallback)(int percent, void* user);
