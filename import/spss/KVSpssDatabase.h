#pragma once

#include <cstddef>
#include <vector>

#include "data/KVFailer.h"
#include "import/spss/KVSpssIO.h"
#include "util/KVStrList.h"
#include "util/T_KVList.h"
#include "util/cstr.h"

// Reads one SPSS system file through the SPSS I/O calls: open and close, variable handles,
// the values of the current case as a whole number, a real or a text, and SPSS dates as
// OLE Automation dates. The importer and the conversion walk the cases themselves.
class KVSpssDatabase : public KVFailer {
public:
    enum {
        kVersion = 1,
        kReadError = 2,
        kFormat = 3,
        kNoMemory = 4,
        kOpen = 5,
        kUnknown = 6, // a value is missing (no message)
        kInvalid = 7, // the library refused a value (no message)
    };

    explicit KVSpssDatabase(KVError* error);
    KVSpssDatabase(const KVSpssDatabase& other);
    KVSpssDatabase& operator=(const KVSpssDatabase& other);
    ~KVSpssDatabase() override;

    const _KVErrMsg* getArrayErrors() const override { return _sArrayError; }
    static void setArrayErrors(const _KVErrMsg* table) { _sArrayError = table; }
    static const _KVErrMsg* _sArrayError;

    // The collector reports go to; the conversion points it at its own while it runs.
    void setError(KVError* error) { m_error = error; }

    int Open(const char* path);
    int Close();
    int IsOpen() const { return fileHandle != 0; }
    int GetHandles(const KVStrList& names, T_KVList<double>& handles);
    int GetValue(double handle, int32_t* out);
    int GetValue(double handle, double* out);
    int GetValue(double handle, cstr* out);
    // As the text form, into a buffer of the reader valid until the next value is read.
    int GetText(double handle, const char** out);
    // The same with the text's length, known for free for a case's own texts.
    int GetText(double handle, const char** out, size_t* length);
    int ConvertToFormat(int type, double* value);
    int GetFileHandle() const { return fileHandle; }
    // Reads the next case; 0 or the library's code. Values of handles from GetHandles are
    // then taken from the case at once instead of a library call each.
    int ReadCase();
    // Reports why reading a case failed (the library's code; kSpssNoMoreCases means the file
    // ended early) with this reader's message, and answers the reader's code.
    int ReportCaseFailure(int libraryCode);

private:
    // The text of a text variable whole, however long; 0 or the library's code.
    int readText(double handle);

    // The slot of a handle from GetHandles in the case view: slot * 2 + 1 for a text
    // variable, slot * 2 for a numeric one, -1 when not known.
    bool slotOf(double handle, int& slot, bool& isText) const {
        if (!haveView || !(handle >= 0 && handle < static_cast<double>(slots.size()))) return false;
        const int i = static_cast<int>(handle);
        if (static_cast<double>(i) != handle || slots[static_cast<size_t>(i)] < 0) return false;
        slot = slots[static_cast<size_t>(i)] >> 1;
        isText = slots[static_cast<size_t>(i)] & 1;
        return true;
    }

    int fileHandle = 0;
    std::vector<int> slots;
    KVSpssCaseView view{};
    bool haveView = false;
    std::vector<char> text; // grows to the longest text read
    cstr number;
};
