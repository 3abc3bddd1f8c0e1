/*
 * Copies a text for one table cell, swapping separators one for one; null gives an empty string.
 */
#include "graph/KVLabelFormat.h"

std::string KVLabelCell(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
}
