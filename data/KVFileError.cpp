/*
 * Holds the message table for file failures and reports one of them on construction. The
 * constructor looks the code up, fills the file names into the text, then passes both names and
 * the message to the collector; with no collector nothing is reported.
 */
#include "data/KVFileError.h"

#include "data/KVError.h"
#include "data/KVMessageTables.h"
#include <string>

#include "util/cstr.h"

namespace {

const _KVErrMsg s_table[] = {
    {1, "Orevane could not read the file\n%s:\nthe file is not in the expected format."},
    {2, "An error occured while reading the file\n%s."},
    {3, "An error occured while writing to the file\n%s."},
    {4, "This file could not be open for reading:\n%s."},
    {5, "This file could not be open for writing:\n%s."},
    {6, "An error has occured while reading the file\n%s:\ninvalid file version.\nTry a newer "
        "version of Orevane."},
    {7, "An error has occured while reading the file\n%s:\ninvalid file tag."},
    {8, "This file seems to be truncated and could not be read:\n%s."},
    {9, "This file seems corrupted and could not be read:\n%s.\ninvalid data was found."},
    {10, "This file seems corrupted and could not be read:\n%s.\ninvalid data type was found."},
    {11, "Could not copy the file %s to %s."},
    {-1, nullptr},
};

} // namespace

const _KVErrMsg* KVFileError::_sArrayError = s_table;
// Registers the address of the pointer, not the table, so a table set later through setArrayErrors
// can be seen through it.
static KVMessageTableRegistrar s_register("KVFileError", &KVFileError::_sArrayError);

void KVFillMessage(cstr& out, const char* text, const char* a, const char* b) {
    // Built apart and assigned last, so text, a or b may point into out.
    std::string s;
    const char* args[2] = {a ? a : "", b ? b : ""};
    int next = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            if (next < 2) s += args[next++];
            // Steps over the s; the loop itself steps over the percent sign.
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            s += '%';
            ++p;
        } else {
            s += *p;
        }
    }
    out = s.c_str();
}

KVFileError::KVFileError(KVError* error, int code, const char* a, const char* b) : KVFailer(error) {
    const _KVErrMsg* table = getArrayErrors();
    const char* text = KVFindErrorMessage(table, code);
    cstr msg;
    bool known = false;
    // The lookup returns a text even for an absent code, so whether the code exists is found
    // separately.
    for (int i = 0; table && i < kKVMaxMessageEntries && table[i].code >= 0; ++i)
        if (table[i].code == code && table[i].text) known = true;
    if (known) {
        KVFillMessage(msg, text, a, b);
    } else {
        // An absent code names the first file after the message.
        msg = "Unknown error!";
        if (a && *a) msg << " " << a;
    }
    if (m_error) {
        // Every placeholder of this table is a file's path.
        m_error->nameFile(a);
        m_error->nameFile(b);
        m_error->error(msg.c());
    }
}

KVFileError::~KVFileError() = default;
