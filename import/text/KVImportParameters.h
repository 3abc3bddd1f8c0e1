#pragma once

#include <cstdint>

// Layout of a delimited text source, filled by the program's pages and read by the text
// reader (which copies the separators).
struct KVImportParameters {
    const char* separators; // every character separates fields; empty: a line is one field
    char textQualifier;     // opens and closes a quoted field; 0 for none
    char decimalSymbol;
    int32_t linesToScan; // data lines examined to guess the column kinds
    int namesInFirstLine;
    int ansiCharset; // 1 ANSI, 0 OEM (read as they are); kKVUtf8Charset: UTF-8, converted
    int consecutiveAsOne;
};
