#pragma once

#include "util/T_KVList.h"

class _KVIndAttributeNode;
class cstr;

// Texts shared by the statistics of every object type.

// The distribution lines of a symbolic or ordered symbolic object at the node's owner: one
// TAB-separated row per value that holds records, the unknown value named "?". 0, or the code
// of a failed display-option read.
int kvindWriteCodeDistribution(_KVIndAttributeNode* node, cstr* out);
// Mean, standard deviation, minimum and maximum of a numeric object.
int kvindWriteNumericDistribution(_KVIndAttributeNode* node, cstr* out);
// The shortest text that reads back as exactly x, locale-free.
void kvindAppendExact(cstr* out, double x);
// text with every occurrence of special doubled (quotes in SQL literals, brackets in names).
void kvindAppendDoubled(cstr* out, const char* text, char special);
