/*
 * Turns a result code into its class's message and hands that to the collector, if there is one.
 */
#include "data/KVFailer.h"

#include "data/KVError.h"
#include "data/KVMessageTables.h"

KVFailer::~KVFailer() = default;

const char* KVFindErrorMessage(const _KVErrMsg* table, int code) {
    if (table) {
        // The entry limit stops the search even in a table without an end entry.
        for (int i = 0; i < kKVMaxMessageEntries && table[i].code >= 0; ++i) {
            if (table[i].code == code && table[i].text) return table[i].text;
        }
    }
    return "Unknown error!";
}

const char* KVFailer::getErrorMessage(int code) const {
    return KVFindErrorMessage(getArrayErrors(), code);
}

int KVFailer::report(int code) const {
    if (m_error) m_error->error(getErrorMessage(code));
    return code;
}
