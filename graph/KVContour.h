#pragma once

#include <vector>

#include "util/KVRect.h"

// Outline of a laid-out subtree: two staircases of steps (dx along depth, dy along breadth).
// Each staircase is kept last step first, so that a parent's step goes in front at the cheap end
// of the array; the sums of the dy values are kept so that the breadth at the far end is known
// without a walk.
class KVContour {
public:
    // Steps from the origin outwards.
    int getWidth() const { return m_width; }
    int upperCount() const { return int(m_upper.size()); }
    int lowerCount() const { return int(m_lower.size()); }
    KVPoint upperStep(int i) const { return m_upper[m_upper.size() - 1 - size_t(i)]; }
    KVPoint lowerStep(int i) const { return m_lower[m_lower.size() - 1 - size_t(i)]; }
    int getEndHeight() const { return m_lowerSum - m_upperSum; }

    void setLeaf(int width, int breadth);
    // The parent's own steps in front of its children's outline.
    void addParentStep(int depth, int breadth, int stepIn, int upperDy, int lowerDy, int grow);
    // Places other (the next sibling's outline, same origin) as close as the outlines allow;
    // returns how far other moves along the breadth axis. Other is consumed.
    int merge(KVContour& other);
    void clear();

    // Smallest running sum of upper's dy and largest of lower's, for the bounds.
    int minUpperBreadth() const;
    int maxLowerBreadth() const;

private:
    using Reversed = std::vector<KVPoint>;

    int m_width = 0;
    Reversed m_upper;
    Reversed m_lower;
    int m_upperSum = 0;
    int m_lowerSum = 0;
};
