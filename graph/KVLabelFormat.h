// Node labels: free lines, then a table whose rows end with a line feed and whose cells are
// separated by TABs (at most three columns). No Qt here: the data library builds labels.
#pragma once

#include <string>

constexpr int kKVLabelColumns = 3;
constexpr int kKVLabelColumnGap = 10;  // pixels between table columns
constexpr int kKVLabelWrapWidth = 200; // least width of wrapped free text

// A text made fit for one table cell: TABs and line feeds become spaces, so a name holding
// them cannot add cells or rows.
std::string KVLabelCell(const char* text);
