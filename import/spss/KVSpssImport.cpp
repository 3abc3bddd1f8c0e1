/*
 * Turns the variables of an SPSS system file into attributes and collects the values of one
 * variable by reading the cases. readAttributes uses the handle of the file already open in
 * reader, so openFile or Reopen has to come first. UpdateSymbolicValues calls Reopen itself, so
 * its reading begins at the first case wherever an earlier pass stopped. Both share the one
 * reader, whose file the destructor closes if it is still open.
 */
#include "import/spss/KVSpssImport.h"

#include <cstring>

#include "data/KVError.h"
#include "import/KVValueIndex.h"
#include "import/spss/KVSpssIO.h"
#include "util/KVText.h"

namespace {

// The object type of a numeric variable from its print format.
int32_t typeOfFormat(int file, const char* name) {
    int type = 0, decimals = 0, width = 0;
    if (KVSpssGetVarPrintFormat(file, name, &type, &decimals, &width) != kSpssOk) return 3;
    switch (type) {
    case kSpssFmtDate:
    case kSpssFmtADate:
    case kSpssFmtJDate:
    case kSpssFmtEDate:
    case kSpssFmtSDate:
        return 4;
    case kSpssFmtTime:
        return 5;
    case kSpssFmtDateTime:
        return 6;
    default:
        // The decimals decide for the remaining formats: F8.2 gives 3, F8.0 gives 2.
        return decimals ? 3 : 2;
    }
}

// The library's name lists, released on every way out.
struct VarNames {
    int count = 0;
    char** names = nullptr;
    int* kinds = nullptr;
    ~VarNames() {
        if (names || kinds) KVSpssFreeVarNames(names, kinds, count);
    }
    // Frees the lists early so that the caller can check the result; the cleared pointers keep the
    // destructor from freeing them again.
    int release() {
        int r = KVSpssFreeVarNames(names, kinds, count);
        names = nullptr;
        kinds = nullptr;
        return r;
    }
};

} // namespace

KVSpssImport::KVSpssImport(const CImportSettings& settings, KVError* error)
    : KVDBImport(settings, error), reader(error) {}

KVSpssImport::~KVSpssImport() {
    if (reader.IsOpen()) KVSpssCloseRead(reader.GetFileHandle());
}

int KVSpssImport::openFile(const char* path) {
    return reader.Open(path);
}

int KVSpssImport::closeDB() {
    return reader.Close();
}

int KVSpssImport::Reopen() {
    if (reader.IsOpen()) {
        if (int r = closeDB()) return r;
    }
    return openFile(getOldDatabasePath());
}

int KVSpssImport::readAttributes() {
    return Guarded([&] { return readAttributesOf(reader.GetFileHandle()); });
}

int KVSpssImport::readAttributesOf(int file) {
    beginAttributes();
    VarNames list;
    int r = KVSpssGetVarNames(file, &list.count, &list.names, &list.kinds);
    if (r == kSpssNoMemory) return report(kNoMemory);
    if (r != kSpssOk) return report(kError);
    for (int i = 0; i < list.count; ++i)
        addAttribute(list.names[i], list.kinds[i] != 0 ? 0 : typeOfFormat(file, list.names[i]));
    if (list.release() != kSpssOk) return report(kError);
    return 0;
}

int KVSpssImport::UpdateSymbolicValues(cstr name) {
    return Guarded([&]() -> int {
        if (int r = Reopen()) return r;
        KVStrList wanted;
        wanted.add(name);
        T_KVList<double> handles;
        if (int r = reader.GetHandles(wanted, handles)) return r;
        KVStrList& values = beginOrderValues(name);
        int32_t count = 0;
        // The header's count bounds the loop below, so an unknown count (-1) or a file without
        // cases ends in an error.
        if (KVSpssGetNumberofCases(reader.GetFileHandle(), &count) != kSpssOk || count < 1)
            return report(kError);
        KVValueIndex seen;
        cstr text;
        for (int32_t i = 0; i < count; ++i) {
            if (reader.ReadCase() != 0) return report(kError);
            if (reader.GetValue(handles[0], &text) == KVSpssDatabase::kInvalid)
                return report(kError);
            const char* first = text;
            // The ends are trimmed before the lookup, so texts that differ only in padding, such
            // as "a" and "a  ", count as one value.
            const char* end = first + std::strlen(first);
            KVTrimSpan(first, end);
            KVGatherValue(seen, first, static_cast<size_t>(end - first), values);
        }
        return 0;
    });
}
