#pragma once

#include <deque>

#include "util/KVRect.h"

// Outline of a laid-out subtree: two staircases of steps (dx along depth, dy along breadth).
// Staircases are deques so that a parent's step goes in front in constant time; the sums of
// their dy values are kept so that the breadth at the far end costs nothing.
class KVContour {
public:
    using Staircase = std::deque<KVPoint>;

    int getWidth() const { return m_width; }
    const Staircase& getUpper() const { return m_upper; }
    const Staircase& getLower() const { return m_lower; }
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
    int m_width = 0;
    Staircase m_upper;
    Staircase m_lower;
    int m_upperSum = 0;
    int m_lowerSum = 0;
};
