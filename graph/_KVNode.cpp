#include "graph/_KVNode.h"

#include "graph/KVColor.h"
#include "graph/KVNode.h"

// Drawn nodes still showing this host must not keep a pointer to it.
_KVNode::~_KVNode() {
    KVNode::hostDestroyed(this);
}

int _KVNode::_calcLabel(void*, char**) {
    return 0;
}
void _KVNode::_calcBarChart(void*) {}
KVBarChart* _KVNode::_getBarChart() {
    return nullptr;
}
const KVFontStyle* _KVNode::_getLocalFont() {
    return nullptr;
}
int32_t _KVNode::_getBkgColor() {
    return int32_t(kKVNoColor);
}
int32_t _KVNode::_getTextColor() {
    return int32_t(kKVNoColor);
}
