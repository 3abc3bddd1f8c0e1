/*
 * Keeps the two outlines of a laid-out subtree and packs sibling subtrees against each other. An
 * outline starts as a leaf or by taking over a sibling in merge, and addParentStep later puts the
 * parent in front. The vectors hold the last step first, so back() is the step nearest the origin.
 * A change to a dy must also go into m_upperSum or m_lowerSum, because getEndHeight reads just
 * those.
 */
#include "graph/KVContour.h"

#include <algorithm>
#include <climits>
#include <utility>

void KVContour::setLeaf(int width, int breadth) {
    m_width = width;
    m_upper.assign(1, KVPoint(width, 0));
    m_lower.assign(1, KVPoint(width, breadth));
    m_upperSum = 0;
    m_lowerSum = breadth;
}

void KVContour::clear() {
    m_width = 0;
    // Swapping with an empty temporary gives the storage back, which vector::clear would not do.
    Reversed().swap(m_upper);
    Reversed().swap(m_lower);
    m_upperSum = 0;
    m_lowerSum = 0;
}

void KVContour::addParentStep(int depth, int breadth, int stepIn, int upperDy, int lowerDy,
                              int grow) {
    // The children's first upper dy is moved by upperDy, while their first lower dy is replaced by
    // lowerDy. merge picks the deeper outline by m_width, so grow has to match the depth the steps
    // gain.
    if (!m_upper.empty()) {
        m_upper.back().x += stepIn;
        m_upper.back().y -= upperDy;
        m_upperSum -= upperDy;
    }
    if (!m_lower.empty()) {
        m_lowerSum += lowerDy - m_lower.back().y;
        m_lower.back().x += stepIn;
        m_lower.back().y = lowerDy;
    }
    m_upper.push_back(KVPoint(depth, 0));
    m_lower.push_back(KVPoint(depth, breadth));
    m_lowerSum += breadth;
    m_width += grow;
}

int KVContour::merge(KVContour& other) {
    if (m_lower.empty() || other.m_upper.empty()) {
        if (m_lower.empty()) *this = std::move(other);
        other.clear();
        return 0;
    }
    const int nl = lowerCount();
    const int nu = other.upperCount();
    int i = 0;
    int j = 0;
    KVPoint L = lowerStep(0);
    KVPoint U = other.upperStep(0);
    // p is the depth walked on our lower outline minus that on other's upper one, y the breadth
    // gap between the current steps, d the largest gap so far. Two leaves of width 10 and breadth
    // 4 give d = 4, and the joined lower step becomes 8.
    int p = 0;
    int y = L.y - U.y;
    int d = y;
    while (i < nl && j < nu) {
        // Steps ending at the same depth set both a and b, so both sides advance before d is
        // updated.
        const bool a = U.x - L.x >= p;
        const bool b = p >= U.x - L.x;
        if (a) {
            p += L.x;
            if (++i < nl) {
                L = lowerStep(i);
                y += L.y;
            }
        }
        if (b) {
            p -= U.x;
            if (++j < nu) {
                U = other.upperStep(j);
                y -= U.y;
            }
        }
        d = std::max(d, y);
    }

    const int oldEnd = getEndHeight();
    const int otherEnd = other.getEndHeight();
    if (other.m_width < m_width) {
        // Other's lower outline, then the rest of ours beyond its far end.
        int tailSum = m_lowerSum;
        for (int k = 0; k < i && k < nl; ++k)
            tailSum -= lowerStep(k).y;
        m_lower.resize(size_t(nl - std::min(i, nl)));
        if (!m_lower.empty()) {
            KVPoint& first = m_lower.back();
            // Our remaining step now starts at other's far end, so its dy is measured from there
            // and p corrects its length.
            const int dy = y - otherEnd - d;
            tailSum += dy - first.y;
            first.x += p;
            first.y = dy;
        }
        other.m_lower.back().y += d;
        m_lower.insert(m_lower.end(), other.m_lower.begin(), other.m_lower.end());
        m_lowerSum = tailSum + other.m_lowerSum + d;
    } else {
        if (other.m_width > m_width && j < nu) {
            // Our upper outline, then the rest of other's beyond our far end.
            Reversed upper(other.m_upper.begin(), other.m_upper.begin() + (nu - j));
            KVPoint& first = upper.back();
            int added = 0;
            for (int k = j; k < nu; ++k)
                added += other.upperStep(k).y;
            added -= first.y;
            first.x -= p;
            first.y = oldEnd + d - y;
            added += first.y;
            upper.insert(upper.end(), m_upper.begin(), m_upper.end());
            m_upper = std::move(upper);
            m_upperSum += added;
        }
        other.m_lower.back().y += d;
        m_lowerSum = other.m_lowerSum + d;
        m_lower = std::move(other.m_lower);
    }
    m_width = std::max(m_width, other.m_width);
    other.clear();
    return d;
}

int KVContour::minUpperBreadth() const {
    // The extreme may lie in mid-outline: dy values 0, -3, 5 run through 0, -3, 2 and give -3, not
    // the end sum 2.
    int run = 0;
    int best = INT_MAX;
    for (auto it = m_upper.rbegin(); it != m_upper.rend(); ++it) {
        run += it->y;
        best = std::min(best, run);
    }
    return best == INT_MAX ? 0 : best;
}

int KVContour::maxLowerBreadth() const {
    int run = 0;
    int best = INT_MIN;
    for (auto it = m_lower.rbegin(); it != m_lower.rend(); ++it) {
        run += it->y;
        best = std::max(best, run);
    }
    return best == INT_MIN ? 0 : best;
}
