#pragma once

#include <cstdint>
#include <vector>

#include "data/KVFailer.h"
#include "import/sas/KVSasDescription.h"
#include "import/sas/KVSasStream.h"
#include "util/KVStrList.h"
#include "util/T_KVList.h"
#include "util/T_KVPtrList.h"
#include "util/cstr.h"

// Common reader of the SAS sources: opens the file, has the derived layout read its header
// and descriptors, turns names into handles and answers the values of the current
// observation as numbers, texts or OLE dates, deciding which are unknown.
class KVSasDatabase : public KVFailer {
public:
    enum {
        kReadError = 1, // also a name that is not a variable of the file
        kFormat = 2,
        kTruncated = 3,
        kOpen = 4,
        kNoData = 5,
        kCorrupt = 6,
        kBadType = 7,
        kHeaderCheck = 8,
    };
    // Answers of the value readers (no message).
    enum { kValueUnknown = 5, kValueBadHandle = 6, kValueNotCharacter = 7 };
    enum { kDateUnknown = 6, kDateBadHandle = 1 };

    explicit KVSasDatabase(KVError* error);
    ~KVSasDatabase() override;
    KVSasDatabase(const KVSasDatabase&) = delete;
    KVSasDatabase& operator=(const KVSasDatabase&) = delete;

    const _KVErrMsg* getArrayErrors() const override { return _sArrayError; }
    static void setArrayErrors(const _KVErrMsg* table) { _sArrayError = table; }
    static const _KVErrMsg* _sArrayError;

    virtual int GetNumberofCases(int32_t* count);
    // Reads the next observation: 0, or 3 with a message when the file ends inside it.
    virtual int ReadCaseRecord() = 0;

    // 0, 4 when the file does not open, 2 when its header or descriptors are refused.
    int Open(const char* path);
    // Closing a read-only file loses nothing: 0 even after a failed read.
    int Close();
    int IsOpen() const { return stream.isOpen() ? 1 : 0; }

    int GetHandles(const KVStrList& names, T_KVList<int32_t>* handles);
    int GetHandle(const cstr& name, int32_t* handle);
    int GetVarNames(int32_t* count, KVStrList* names, T_KVList<int32_t>* kinds);
    const T_KVDeleteListNoCopy<KVSasDescription>& GetDescriptions() const { return descriptions; }
    const char* GetVersion() const { return version; }

    // 0 a value, 5 unknown, 6 bad handle.
    int GetValue(int32_t handle, int32_t* out);
    int GetValue(int32_t handle, double* out);
    int GetValue(int32_t handle, cstr* out);
    // The text of a character variable as stored (blanks kept, cut at a NUL), without a copy;
    // 0, 6 bad handle, 7 not a character variable.
    int GetText(int32_t handle, const char** text, int32_t* length) const;
    // type is the object type 4 (date), 5 (time) or 6 (date and time): 0 a serial, 6 unknown,
    // 1 bad handle.
    int GetValueDate(int32_t handle, double* out, int type);

protected:
    int ReadDescriptions();
    int GetValueChar(int32_t handle, cstr* out);
    int GetValueNumeric(int32_t handle, double* out);

    // For the layouts: n new descriptors of type T, when n records of recordSize bytes fit
    // in what is left of the file (else 1, nothing allocated).
    template <class T> int MakeDescriptions(int32_t n, int recordSize) {
        if (n < 0 || int64_t{n} * recordSize > stream.size() - stream.tell()) return 1;
        clearDescriptions();
        for (int32_t i = 0; i < n; ++i)
            descriptions.add(new T);
        variableCount = n;
        return 0;
    }
    void clearDescriptions();
    // Makes the record buffer of length bytes once every variable is seen to lie inside such
    // a record and the record inside the file; 1 when not.
    int SetRecordLength(int64_t length);
    // Sets values and texts of a numeric variable for the current observation.
    void SetMissing(int32_t index) { missing[static_cast<size_t>(index)] = 1; }
    void SetNumber(int32_t index, double v) {
        values[static_cast<size_t>(index)] = v;
        missing[static_cast<size_t>(index)] = 0;
    }
    // Reads one record into the buffer: 0, or 3 with a message when it is short.
    int ReadRecord();

    KVStrList names;
    T_KVList<int32_t> handles;
    T_KVList<int32_t> kinds;
    std::vector<double> values;
    std::vector<unsigned char> missing;
    int32_t variableCount = 0;
    int32_t observationCount = 0;
    KVSasStream stream;
    T_KVDeleteListNoCopy<KVSasDescription> descriptions;
    char tag[9] = {};
    char version[9] = {};
    char texts[5][9] = {};
    char dates[2][17] = {};
    int32_t recordLength = 0;
    std::vector<unsigned char> record;

private:
    virtual int ReadHeader() = 0;
    virtual int EndHeader() = 0;
    bool validHandle(int32_t h) const { return h >= 0 && h < variableCount; }
    bool isCharacter(int32_t h) const { return kinds[h] == kSasCharacter; }
    // A character variable's value without white space at either end.
    cstr trimmedText(int32_t h);
};
