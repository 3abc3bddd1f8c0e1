#include "graph/KVContour.h"

#include <algorithm>
#include <climits>

void KVContour::setLeaf(int width, int breadth) {
    m_width = width;
    m_upper.assign(1, KVPoint(width, 0));
    m_lower.assign(1, KVPoint(width, breadth));
    m_upperSum = 0;
    m_lowerSum = breadth;
}

void KVContour::clear() {
    m_width = 0;
    Staircase().swap(m_upper);
    Staircase().swap(m_lower);
    m_upperSum = 0;
    m_lowerSum = 0;
}

void KVContour::addParentStep(int depth, int breadth, int stepIn, int upperDy, int lowerDy,
                              int grow) {
    if (!m_upper.empty()) {
        m_upper.front().x += stepIn;
        m_upper.front().y -= upperDy;
        m_upperSum -= upperDy;
    }
    if (!m_lower.empty()) {
        m_lowerSum += lowerDy - m_lower.front().y;
        m_lower.front().x += stepIn;
        m_lower.front().y = lowerDy;
    }
    m_upper.push_front(KVPoint(depth, 0));
    m_lower.push_front(KVPoint(depth, breadth));
    m_lowerSum += breadth;
    m_width += grow;
}

int KVContour::merge(KVContour& other) {
    if (m_lower.empty() || other.m_upper.empty()) {
        *this = std::move(other);
        return 0;
    }
    size_t i = 0;
    size_t j = 0;
    KVPoint L = m_lower[0];
    KVPoint U = other.m_upper[0];
    int p = 0;
    int y = L.y - U.y;
    int d = y;
    while (i < m_lower.size() && j < other.m_upper.size()) {
        const bool a = U.x - L.x >= p;
        const bool b = p >= U.x - L.x;
        if (a) {
            p += L.x;
            if (++i < m_lower.size()) {
                L = m_lower[i];
                y += L.y;
            }
        }
        if (b) {
            p -= U.x;
            if (++j < other.m_upper.size()) {
                U = other.m_upper[j];
                y -= U.y;
            }
        }
        d = std::max(d, y);
    }

    const int oldEnd = getEndHeight();
    other.m_lower.front().y += d;
    other.m_lowerSum += d;
    if (other.m_width < m_width) {
        // Other's lower outline, then the rest of ours beyond its far end.
        int tailSum = m_lowerSum;
        for (size_t k = 0; k < i && k < m_lower.size(); ++k)
            tailSum -= m_lower[k].y;
        m_lower.erase(m_lower.begin(), m_lower.begin() + std::min(i, m_lower.size()));
        if (!m_lower.empty()) {
            const int dy = y - (other.getEndHeight() - d) - d;
            tailSum += dy - m_lower.front().y;
            m_lower.front().x += p;
            m_lower.front().y = dy;
        }
        for (auto it = other.m_lower.rbegin(); it != other.m_lower.rend(); ++it)
            m_lower.push_front(*it);
        m_lowerSum = tailSum + other.m_lowerSum;
    } else {
        if (other.m_width > m_width && j < other.m_upper.size()) {
            // Our upper outline, then the rest of other's beyond our far end.
            KVPoint first = other.m_upper[j];
            first.x -= p;
            first.y = oldEnd + d - y;
            m_upper.push_back(first);
            m_upperSum += first.y;
            for (size_t k = j + 1; k < other.m_upper.size(); ++k) {
                m_upper.push_back(other.m_upper[k]);
                m_upperSum += other.m_upper[k].y;
            }
        }
        m_lower = std::move(other.m_lower);
        m_lowerSum = other.m_lowerSum;
    }
    m_width = std::max(m_width, other.m_width);
    other.clear();
    return d;
}

int KVContour::minUpperBreadth() const {
    int run = 0;
    int best = INT_MAX;
    for (const KVPoint& s : m_upper) {
        run += s.y;
        best = std::min(best, run);
    }
    return best == INT_MAX ? 0 : best;
}

int KVContour::maxLowerBreadth() const {
    int run = 0;
    int best = INT_MIN;
    for (const KVPoint& s : m_lower) {
        run += s.y;
        best = std::max(best, run);
    }
    return best == INT_MIN ? 0 : best;
}
