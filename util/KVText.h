// Latin-1 character classes, case folding, number parsing and helpers on plain text buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// Character class bits of gCharClass.
enum : unsigned char {
    KVCharUpper = 0x01,
    KVCharLower = 0x02,
    KVCharDigit = 0x04,
    KVCharSpace = 0x08,
    KVCharPunct = 0x10,
    KVCharControl = 0x20,
    KVCharHex = 0x40,
    KVCharBlank = 0x80,
};

extern const unsigned char gCharClass[256];
extern const unsigned char gLatinUpperMap[128]; // codes 0x80-0xFF
extern const unsigned char gLatinLowerMap[128];
// Folds every lower-case letter, accented ones included, to its bare capital.
extern const unsigned char gCaseFold[256];

int isotoupper(int ch);
int isotolower(int ch);

inline bool KVIsSpace(unsigned char c) {
    return (gCharClass[c] & KVCharSpace) != 0;
}

// Conversions: 1 when the text is empty (out untouched) or characters remain after the number.
int KVToLong(const char* s, int32_t* out);
int KVToInt(const char* s, int* out);
int KVToLongD(const char* s, int32_t* out); // parses a real, truncates toward zero
int KVToIntD(const char* s, int* out);
int KVToDouble(const char* s, double* out);

int strequal(const char* a, const char* b);
int strcasequal(const char* a, const char* b);
int strncasequal(const char* a, const char* b, int n);
int strcasecomp(const char* a, const char* b);
int strnumcasecmp(const char* a, const char* b); // natural order: item9 < item10

// Buffers of the shared allocator (global new[]), freed with KVStrFree in any deliverable.
char* KVStrDup(const char* s);
void KVStrFree(char* s);
char* KVStrAppend(char* s, const char* t); // frees s
char* KVStrCreateList(std::initializer_list<const char*> parts);
// Concatenation of every argument up to the first null pointer.
template <class... Rest> char* KVStrCreate(const char* first, Rest... rest) {
    return KVStrCreateList({first, static_cast<const char*>(rest)...});
}
char* KVStrTrim(char* s);
// Narrows [first, last) to its text without white space at either end. Inline: the text
// import trims every field with it.
inline void KVTrimSpan(const char*& first, const char*& last) {
    while (first < last && KVIsSpace(static_cast<unsigned char>(*first)))
        ++first;
    while (last > first && KVIsSpace(static_cast<unsigned char>(last[-1])))
        --last;
}

// Formats into a buffer of the given size, always terminated and never past its end.
const char* ssprintf(char* buf, std::size_t size, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

void* memcdown(void* dst, const void* src, unsigned long n);
void* memcup(void* dst, const void* src, unsigned long n);
