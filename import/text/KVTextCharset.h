// The character sets of a delimited text file as the data's text takes them: UTF-8 files are
// converted field by field to the data's 8-bit set; a character it cannot hold is refused.
#pragma once

#include <cstddef>

// The code page schema.ini gives UTF-8; the reader's character set when the file is UTF-8.
constexpr int kKVUtf8Charset = 65001;

enum KVTextHeld {
    kKVTextHeld = 0, // converted
    kKVTextNotUtf8,  // a byte sequence that is no UTF-8 character
    kKVTextNotHeld,  // a character the data's set cannot hold
};

// Converts `length` bytes of UTF-8 at `text` in place (the text never grows) and ends them with
// a NUL; *newLength is the converted length. Anything but kKVTextHeld leaves the text unchanged.
KVTextHeld KVUtf8ToDataText(char* text, std::size_t length, std::size_t* newLength);

// Whether the first bytes of a file show UTF-8: a byte-order mark, or valid UTF-8 holding at
// least one character of several bytes (a character cut by the end of the sample is allowed).
bool KVLooksLikeUtf8(const char* bytes, std::size_t length);
// The same for the start of a file (false when it cannot be read).
bool KVFileLooksLikeUtf8(const char* path);
