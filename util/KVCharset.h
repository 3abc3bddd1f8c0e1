// The 8-bit character set of the data: Latin-1, with the Windows-1252 characters in 0x80-0x9F
// that files made on Windows carry (its five unassigned bytes stand for themselves).
#pragma once

#include <cstddef>

// The character (UTF-16 code unit) a byte stands for.
char16_t KVCharFromByte(unsigned char byte);
// The byte that stands for a character; -1 when the set cannot hold it.
int KVByteFromChar(char16_t c);
// Decodes n bytes into out, which has room for n characters.
void KVDecodeText(const char* bytes, std::size_t n, char16_t* out);
// Encodes n characters into out, which has room for n bytes. Answers n when every character
// was held, else the index of the first one that cannot be (out is then incomplete).
std::size_t KVEncodeText(const char16_t* chars, std::size_t n, char* out);
