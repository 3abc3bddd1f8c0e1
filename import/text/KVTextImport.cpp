/*
 * Feeds a delimited text file to the import: the reader splits records into fields, and the
 * methods here turn column names and guessed kinds into attributes and gather one column's values.
 * Both run inside Guarded and pass on the reader's nonzero codes. UpdateSymbolicValues reopens the
 * file first, so it starts at the first record, while readAttributes takes the reader as it
 * stands.
 */
#include "import/text/KVTextImport.h"

#include <cstring>
#include <string>

#include "data/KVError.h"
#include "data/KVFileError.h"
#include "import/KVValueIndex.h"
#include "import/text/KVTextDatabase.h"
#include "util/KVText.h"

namespace {

// The object type of a guessed column kind: numbers without the decimal symbol are
// integers, with it reals, anything else symbolic.
int32_t typeOfKind(int32_t kind) {
    switch (kind) {
    case 2:
        return 2;
    case 0:
        return 3;
    default:
        return 0;
    }
}

} // namespace

KVTextImport::KVTextImport(const CImportSettings& settings, KVError* error)
    : KVDBImport(settings, error), reader(new KVTextDatabase(error)) {}

// The reader is owned here, so a pointer got from getTextImportDatabase ends with this object.
KVTextImport::~KVTextImport() {
    delete reader;
}

int KVTextImport::openFile(const char* path) {
    return reader->Open(path);
}

int KVTextImport::closeDB() {
    return reader->Close();
}

int KVTextImport::Reopen() {
    if (reader->IsOpen()) {
        if (int r = closeDB()) return r;
    }
    if (int r = openFile(getOldDatabasePath())) return r;
    if (int r = reader->CheckParameters()) return r;
    if (reader->getNamesInFirstLine()) return reader->SkipVariables();
    return 0;
}

int KVTextImport::readAttributes() {
    return Guarded([&]() -> int {
        beginAttributes();
        int32_t count = 0;
        KVStrList names;
        T_KVList<int32_t> kinds;
        int r = reader->GetVarNames(&count, &names, &kinds);
        // The reader gives no message of its own at the end of the file, so the text of kNoData is
        // shown, yet the caller still gets kEnd.
        if (r == KVTextDatabase::kEnd) {
            // An empty file is bad input worth saying so, not a silent failure.
            if (m_error) m_error->error(reader->getErrorMessage(KVTextDatabase::kNoData));
            return r;
        }
        if (r) return r;
        // A column past the end of kinds counts as kind 2: with three names and two kinds, the
        // third gets type 2.
        for (int32_t i = 0; i < names.getCount(); ++i)
            addAttribute(names[i], typeOfKind(i < kinds.getCount() ? kinds[i] : 2));
        return 0;
    });
}

int KVTextImport::UpdateSymbolicValues(cstr name) {
    return Guarded([&]() -> int {
        if (int r = Reopen()) return r;
        // Started only after Reopen succeeds, so a source that cannot be opened does not touch the
        // order.
        KVStrList& values = beginOrderValues(name);
        KVStrList wanted;
        wanted.add(name);
        T_KVList<int32_t> handles;
        if (int r = reader->GetHandles(wanted, &handles)) return r;
        KVValueIndex seen;
        // Records count from 1 after the names line, and the number goes into the message below.
        for (int32_t record = 1;; ++record) {
            int r = reader->ReadCaseRecord();
            if (r == KVTextDatabase::kEnd) break;
            if (r) return r;
            const char* field = reader->GetField(handles[0]);
            // Null means the record is too short to have this column; an empty field is not null
            // and goes on.
            if (!field) continue;
            if (const KVTextHeld why =
                    reader->IsUtf8() ? reader->FieldHeld(handles[0]) : kKVTextHeld) {
                // A value the order could not hold is said, never dropped.
                const int code = why == kKVTextNotUtf8 ? KVTextDatabase::kValueNotUtf8
                                                       : KVTextDatabase::kValueNotHeld;
                cstr text;
                const std::string number = std::to_string(record);
                KVFillMessage(text, reader->getErrorMessage(code), number.c_str(), name.c());
                if (m_error) m_error->error(text.c());
                return code;
            }
            // The length is taken after trimming, because the trimmed text need not end at a NUL.
            const char* end = field + std::strlen(field);
            KVTrimSpan(field, end);
            KVGatherValue(seen, field, static_cast<size_t>(end - field), values);
        }
        return 0;
    });
}
