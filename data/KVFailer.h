#pragma once

#include "data/KVErrMsg.h"

class KVError;

// Base of every class that can fail: keeps the caller's collector (not owned) and maps its
// own result codes to texts through its class's message table.
class KVFailer {
public:
    KVError* getError() const { return m_error; }
    // The first entry with that code before the table's end; "Unknown error!" when absent.
    const char* getErrorMessage(int code) const;
    virtual const _KVErrMsg* getArrayErrors() const = 0;

protected:
    explicit KVFailer(KVError* error) : m_error(error) {}
    KVFailer(const KVFailer&) = default;
    KVFailer& operator=(const KVFailer&) = default;
    virtual ~KVFailer();

    // Appends the message of code to the collector (marked when first) and returns code.
    int report(int code) const;

    KVError* m_error;
};

// Looks a code up in a table, reading no further than its end entry.
const char* KVFindErrorMessage(const _KVErrMsg* table, int code);
