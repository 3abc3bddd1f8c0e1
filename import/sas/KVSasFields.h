#pragma once

#include <cstdint>

class KVSasStream;

// Field readers shared by the SAS readers. Each stream reader answers 0, or -1 when the
// stream ends or fails.

// n bytes into a buffer of size bytes (size > n), the rest zeroed; with trim, trailing
// white space is cut.
int SasReadText(KVSasStream& in, char* buffer, int size, int n, int trim);
int SasSkip(KVSasStream& in, int64_t n);
int SasReadUInt16LE(KVSasStream& in, uint16_t* out);
int SasReadInt32LE(KVSasStream& in, int32_t* out);
int SasReadUInt16BE(KVSasStream& in, uint16_t* out);
int SasReadInt32BE(KVSasStream& in, int32_t* out);

// IBM System/360 hexadecimal floating point of 1 to 8 bytes, the most significant first.
double SasIbmReal(const unsigned char* bytes, int length);
// A little-endian IEEE double of which only the length most significant bytes are stored.
void SasWinReal(const unsigned char* bytes, int length, double* out);
// The transport missing value: '.', '_' or A to Z, then zero bytes only.
int SasIsMissingCode(const unsigned char* bytes, int length);

// The leading decimal number of a text ("6.10 " gives 6.1), read without the locale; 0 when
// the text does not start with one.
double SasLeadingNumber(const char* text);
