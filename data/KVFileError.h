#pragma once

#include "data/KVFailer.h"

// The failer of file copies and backups: constructing one reports its message at once,
// the two file names filling the text's "%s" places in order.
class KVFileError : public KVFailer {
public:
    KVFileError(KVError* error, int code, const char* a = nullptr, const char* b = nullptr);
    KVFileError(const KVFileError&) = default;
    KVFileError& operator=(const KVFileError&) = default;
    ~KVFileError() override;

    const _KVErrMsg* getArrayErrors() const override { return _sArrayError; }

    static const _KVErrMsg* _sArrayError;

protected:
    static void setArrayErrors(const _KVErrMsg* table) { _sArrayError = table; }
};

class cstr;
// Fills a message text: "%s" takes a, then b (then nothing), "%%" gives "%", every other
// "%" stays as it is. Safe for texts from a language library, which may hold any directive.
void KVFillMessage(cstr& out, const char* text, const char* a, const char* b);
