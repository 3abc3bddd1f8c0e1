/*
 * Counts running operations in one shared depth, so nested ones keep Running true until the
 * outermost ends; a surplus End leaves the count at 0.
 */
#include "platform/CLongOperation.h"

namespace {
int gDepth = 0;
}

CLongOperation::CLongOperation() {
    Begin();
}
CLongOperation::~CLongOperation() {
    End();
}
bool CLongOperation::Running() {
    return gDepth > 0;
}
void CLongOperation::Begin() {
    ++gDepth;
}
void CLongOperation::End() {
    if (gDepth > 0) --gDepth;
}
