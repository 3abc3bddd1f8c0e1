#pragma once

#include <cstdint>

// Reading SPSS system files (.sav, .zsav): open, the variables with their print formats,
// the cases one after the other and their values, and the conversion of SPSS dates
// (seconds since 1582-10-14 00:00:00). Every call answers 0 on success, otherwise one of the
// codes below. Texts are delivered in Latin-1 (Windows-1252). The calls are made from one
// thread; each open file is parsed on a thread of its own a little ahead of the reader, so a
// fault in the cases is reported by KVSpssReadCaseRecord, not by the open.
enum {
    kSpssOk = 0,
    kSpssFileOpenError = 1, // the file cannot be opened
    kSpssInvalidHandle = 2, // no such open file or variable handle
    kSpssReadError = 3,     // the file is cut short or cannot be read
    kSpssVarNotFound = 4,   // no variable of that name
    kSpssInvalidFile = 6,   // not an SPSS system file
    kSpssNoMemory = 7,
    kSpssNoMoreCases = 8,      // every case was read
    kSpssBufferTooShort = 9,   // the text does not fit the buffer given
    kSpssNoCase = 10,          // a value was asked before the first case was read
    kSpssTextVariable = 14,    // a number asked of a text variable
    kSpssNumericVariable = 15, // a text asked of a numeric variable
    kSpssInvalidDate = 16,     // no date or time of the SPSS calendar
    kSpssNoPrintFormat = 17,   // the variable's print format is not one SPSS knows
    kSpssBadCharacter = 18,    // a text holds a character Latin-1 cannot hold
    kSpssBadVersion = 33,      // an SPSS file of a kind this reader does not know
    kSpssBadCompression = 46,
};

// Print format types of SPSS.
enum {
    kSpssFmtA = 1,
    kSpssFmtF = 5,
    kSpssFmtDate = 20,
    kSpssFmtTime = 21,
    kSpssFmtDateTime = 22,
    kSpssFmtADate = 23,
    kSpssFmtJDate = 24,
    kSpssFmtEDate = 38,
    kSpssFmtSDate = 39,
};

int KVSpssOpenRead(const char* path, int* fileHandle);
int KVSpssCloseRead(int fileHandle);
int KVSpssGetVarHandle(int fileHandle, const char* name, double* varHandle);
// A numeric value equal to it is missing.
double KVSpssSysmisVal();
int KVSpssGetValueNumeric(int fileHandle, double varHandle, double* value);
// The text of the current case, NUL-ended; kSpssBufferTooShort when size cannot hold it
// (the buffer then holds as much as fits).
int KVSpssGetValueChar(int fileHandle, double varHandle, char* buffer, int size);
// Length of that text without its NUL.
int KVSpssGetValueCharLength(int fileHandle, double varHandle, int* length);
int KVSpssConvertDate(double value, int* day, int* month, int* year);
// Whole days, hours, minutes and seconds of a time value; of a negative one every part is
// negative or zero.
int KVSpssConvertTime(int32_t* days, int* hours, int* minutes, double* seconds, double value);
// Names and kinds (0 numeric, otherwise the width of a text variable) in file order; free
// them with KVSpssFreeVarNames.
int KVSpssGetVarNames(int fileHandle, int* count, char*** names, int** kinds);
int KVSpssFreeVarNames(char** names, int* kinds, int count);
int KVSpssGetVarPrintFormat(int fileHandle, const char* name, int* type, int* decimals, int* width);
// The count the file's header gives; -1 when the header does not know it.
int KVSpssGetNumberofCases(int fileHandle, int32_t* count);
int KVSpssReadCaseRecord(int fileHandle);

// The values of the current case at once, for readers that take many values a case:
// numbers (system-missing as KVSpssSysmisVal) and NUL-ended texts by a variable's slot.
// Valid until the next case is read or the file is closed.
struct KVSpssCaseView {
    const double* numbers;
    const uint64_t* textStart; // in arena
    const uint32_t* textLength;
    const char* arena;
};
int KVSpssGetCaseView(int fileHandle, KVSpssCaseView* view);
// The slot of a variable in a case view, and whether it is a text variable (1) or not (0).
int KVSpssGetVarSlot(int fileHandle, double varHandle, int* slot, int* text);
