// The node interface through which the drawing library reads any host tree. No Qt here: the
// data library's tree node implements it.
#pragma once

#include <cstdint>

#include "graph/KVNodeFlags.h"

class KVNode;
class KVBarChart;
class KVFontStyle;

class _KVNode {
public:
    _KVNode() = default;
    virtual ~_KVNode();

    virtual int32_t _getChildrenCount() const = 0;
    virtual _KVNode* _getChild(int32_t i) const = 0;
    // Nonzero when the text stored through label now belongs to the drawing library, which frees
    // it with KVStrFree. The default stores nothing.
    virtual int _calcLabel(void* userLabelData, char** label);
    virtual void _calcBarChart(void* userLabelData);
    virtual KVBarChart* _getBarChart();
    virtual const KVFontStyle* _getLocalFont();
    // 0x00BBGGRR; above 0xFFFFFF means none.
    virtual int32_t _getBkgColor();
    virtual int32_t _getTextColor();

    // The drawn node made for this host most recently.
    KVNode* m_node = nullptr;
    uint32_t m_flags = 0;
};
