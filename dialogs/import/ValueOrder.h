#pragma once
// The moves of the Order Values dialog over a list of values and their selection marks.
#include <vector>

namespace ValueOrder {
enum class Move { Top, Bottom, Up, Down };
// Moves the selected entries; `selected` moves with them. Both vectors have the same size.
template <class T> void Apply(Move move, std::vector<T>* values, std::vector<bool>* selected);
} // namespace ValueOrder

template <class T>
void ValueOrder::Apply(Move move, std::vector<T>* values, std::vector<bool>* selected) {
    std::vector<T>& v = *values;
    std::vector<bool>& s = *selected;
    const size_t n = v.size();
    if (move == Move::Top || move == Move::Bottom) {
        std::vector<T> chosen, rest;
        for (size_t i = 0; i < n; ++i)
            (s[i] ? chosen : rest).push_back(std::move(v[i]));
        const size_t count = chosen.size();
        v.clear();
        if (move == Move::Top) {
            v = std::move(chosen);
            v.insert(v.end(), std::make_move_iterator(rest.begin()),
                     std::make_move_iterator(rest.end()));
        } else {
            v = std::move(rest);
            v.insert(v.end(), std::make_move_iterator(chosen.begin()),
                     std::make_move_iterator(chosen.end()));
        }
        for (size_t i = 0; i < n; ++i)
            s[i] = move == Move::Top ? i < count : i >= n - count;
        return;
    }
    // A selected value moves one place when an unselected one is somewhere before it.
    if (move == Move::Up) {
        bool unselectedSeen = false;
        for (size_t i = 0; i < n; ++i) {
            if (!s[i]) {
                unselectedSeen = true;
            } else if (unselectedSeen) {
                std::swap(v[i], v[i - 1]);
                s[i - 1] = true;
                s[i] = false;
            }
        }
    } else {
        bool unselectedSeen = false;
        for (size_t i = n; i-- > 0;) {
            if (!s[i]) {
                unselectedSeen = true;
            } else if (unselectedSeen) {
                std::swap(v[i], v[i + 1]);
                s[i + 1] = true;
                s[i] = false;
            }
        }
    }
}
