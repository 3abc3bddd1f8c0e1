#pragma once

#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "data/KVFailer.h"
#include "import/KVDecimal.h"
#include "import/KVValueIndex.h"
#include "import/text/KVImportParameters.h"
#include "import/text/KVTextCharset.h"
#include "util/KVStrList.h"
#include "util/T_KVList.h"
#include "util/T_KVPtrList.h"
#include "util/cstr.h"

// Reads a delimited text file record by record and splits each record into fields that point
// into the line buffer. The file is read in large blocks; CR, LF and CRLF all end a record,
// except inside a quoted field.
class KVTextDatabase : public KVFailer {
public:
    enum {
        kReadError = 1, // also closing failed, a name not found, a line too long
        kFormat = 2,    // the file could not be read
        kEnd = 3,       // end of the file (no message)
        kOpen = 4,
        kNoData = 5,  // also a value that is not a number (no message)
        kCorrupt = 6, // binary data; also a value that is not a date
        kBadType = 7,
        kBadParameters = 8,
        kNoBuffer = 10,
        kValueNotHeld = 11, // texts for the callers, which name the record and the object
        kValueNotUtf8 = 12,
        kNameNotHeld = 13,
    };
    // The longest line is one below this, less the last growth step: 999,935 characters.
    static constexpr int32_t kMaxLineCapacity = 1000000;
    static constexpr int32_t kLongestLine = 999935;

    explicit KVTextDatabase(KVError* error);
    ~KVTextDatabase() override;
    KVTextDatabase(const KVTextDatabase&) = delete;
    KVTextDatabase& operator=(const KVTextDatabase&) = delete;

    const _KVErrMsg* getArrayErrors() const override { return _sArrayError; }
    static void setArrayErrors(const _KVErrMsg* table) { _sArrayError = table; }
    static const _KVErrMsg* _sArrayError;

    void setImportParameters(const KVImportParameters& p);
    // 0, or 8 with a message when the decimal symbol is a separator or the text qualifier.
    int CheckParameters();
    int getNamesInFirstLine() const { return namesInFirstLine; }

    int Open(const char* path);
    int Close();
    int IsOpen() const { return fd >= 0; }
    // Identity of the open file, to notice a file that changes between two readings.
    struct FileStamp {
        int64_t size = -1;
        int64_t device = 0, inode = 0;
        struct timespec modified = {0, 0};
        bool operator==(const FileStamp& o) const;
    };
    FileStamp GetStamp() const;

    int ReadNextLine();
    int SkipVariables() { return ReadNextLine(); }
    int ReadCaseRecord();

    int64_t GetTotalSize() const;
    int64_t GetReadSize() const { return readSize; }
    // The open file and the offset of its first record not yet read (past a byte-order mark),
    // for readers of their own over its records.
    int GetDescriptor() const { return fd; }
    int64_t GetRecordsOffset();
    const cstr& GetSeparators() const { return separators; }
    char GetTextQualifier() const { return textQualifier; }
    char GetDecimalSymbol() const { return decimalSymbol; }
    bool GetConsecutiveAsOne() const { return consecutiveAsOne != 0; }

    // A field's value as the GetValue family reads it: 0, or kNoData when it is not one.
    static int ParseInteger(const char* field, int32_t* value) {
        if (!field || !*field) return kNoData;
        return KVParseDecimalLong(field, value) ? kNoData : 0;
    }
    // Replaces the decimal symbol in place.
    static int ParseReal(char* field, char decimal, double* value) {
        if (!field || !*field) return kNoData;
        if (decimal != '.') {
            if (char* mark = std::strchr(field, decimal)) *mark = '.';
        }
        return KVParseDecimal(field, value) ? kNoData : 0;
    }
    const char* GetLine() const { return line; }
    int32_t GetFieldCount() const { return fields.getCount(); }
    // Number of columns named by the last GetVarNames.
    int32_t GetVarCount() const { return varNames.getCount(); }

    int GetVarNames(int32_t* count, KVStrList* names, T_KVList<int32_t>* kinds);
    int GetHandles(const KVStrList& names, T_KVList<int32_t>* handles);
    int GetHandle(const cstr& name, int32_t* handle);

    int GetValue(int32_t handle, int32_t* value);
    int GetValue(int32_t handle, double* value);
    int GetValueDate(int32_t handle, double* value, int type);
    int GetValue(int32_t handle, cstr* value);
    // The field's text without copying; null when the record has no such field.
    const char* GetField(int32_t handle) const {
        return handle >= 0 && handle < fields.getCount() ? fields[handle] : nullptr;
    }
    // A UTF-8 file's fields are the data's text once read; one that could not be converted is
    // left as read and answers here why (kKVTextHeld for every other field).
    bool IsUtf8() const { return ansiCharset == kKVUtf8Charset; }
    KVTextHeld FieldHeld(int32_t handle) const {
        for (const auto& [column, why] : unheld)
            if (column == handle) return why;
        return kKVTextHeld;
    }

protected:
    int ReadRecords(T_KVPtrList<char>* list);
    void ParseStr(char* text, T_KVPtrList<char>* list);
    int Rewind();
    // The step after a record is split: a UTF-8 file's fields become the data's text.
    void ToDataText(T_KVPtrList<char>* list);

private:
    int fillBuffer();
    int growLine(int32_t used, size_t length);
    enum : unsigned char { kEndChar = 1, kSeparatorChar = 2, kQualifierChar = 3 };
    bool isSeparator(char c) const {
        return c && specialTable[static_cast<unsigned char>(c)] == kSeparatorChar;
    }

    T_KVPtrList<char> fields;
    std::vector<char*> scratch;                         // fields of the line being split
    std::vector<std::pair<int32_t, KVTextHeld>> unheld; // of the current record
    KVStrList varNames;
    KVValueIndex nameIndex; // of varNames, so that a wide file's names are found at once
    int fd = -1;
    cstr separators;
    char textQualifier = '"';
    char decimalSymbol = '.';
    int32_t linesToScan = 16;
    int32_t namesInFirstLine = 1;
    int32_t ansiCharset = 1;
    int32_t consecutiveAsOne = 1;
    int64_t readSize = 0;
    char* line = nullptr;
    int32_t lineCapacity = 0;

    unsigned char specialTable[256] = {}; // what ParseStr stops at
    bool atStart = true;
    char* block = nullptr;
    int64_t blockPos = 0, blockEnd = 0;
    // In the block; blockEnd when none.
    int64_t nextLF = -1, nextCR = -1, nextNUL = -1, nextQualifier = -1;
    bool pendingCR = false; // the last byte read was a CR inside a quoted field
    bool eof = false;
};
