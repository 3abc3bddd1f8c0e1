/*
 * Offers a SAS file's variables as attributes and collects the texts a variable takes. Everything
 * is read through the owned reader, whose nonzero answers are mostly passed on as they are.
 * Scanning values moves the reader through the observations, so a scan starts by reopening the
 * source.
 */
#include "import/sas/KVSasImport.h"

#include "data/KVError.h"
#include "import/KVValueIndex.h"
#include "import/sas/KVSasDatabase.h"
#include "util/KVText.h"

KVSasImport::KVSasImport(const CImportSettings& settings, KVError* error, KVSasDatabase* r)
    : KVDBImport(settings, error), reader(r) {}

KVSasImport::~KVSasImport() {
    delete reader;
}

// The results 4, 5 and 6 are the type codes that KVSasDatabase::GetValueDate expects. Character
// variables take the default, 0.
int32_t KVSasImport::typeOfKind(int32_t kind) {
    switch (kind) {
    case kSasNumeric:
        return 3;
    case kSasDate:
        return 4;
    case kSasTime:
        return 5;
    case kSasDateTime:
        return 6;
    default:
        return 0;
    }
}

int KVSasImport::openFile(const char* path) {
    return reader->Open(path);
}

int KVSasImport::closeDB() {
    return reader->Close();
}

// Opening reads the header and descriptors anew, so handles should be fetched again afterwards, as
// UpdateSymbolicValues does.
int KVSasImport::Reopen() {
    if (int r = closeDB()) return r;
    return openFile(getOldDatabasePath());
}

int KVSasImport::readAttributes() {
    return Guarded([&]() -> int {
        beginAttributes();
        int32_t count = 0;
        KVStrList names;
        T_KVList<int32_t> kinds;
        if (int r = reader->GetVarNames(&count, &names, &kinds)) return r;
        for (int32_t i = 0; i < names.getCount(); ++i)
            addAttribute(names[i], typeOfKind(kinds[i]));
        return 0;
    });
}

int KVSasImport::UpdateSymbolicValues(cstr name) {
    return Guarded([&]() -> int {
        if (int r = Reopen()) return r;
        KVStrList& values = beginOrderValues(name);
        KVStrList wanted;
        wanted.add(name);
        T_KVList<int32_t> handles;
        // A name the file does not hold is an error, never the code of a stop.
        if (reader->GetHandles(wanted, &handles)) return kError;
        // The count bounds the loop, since the reader itself may not notice the end of the
        // observations.
        int32_t n = 0;
        if (int r = reader->GetNumberofCases(&n)) return r;
        KVValueIndex seen;
        cstr text;
        for (int32_t i = 0; i < n; ++i) {
            int r = reader->ReadCaseRecord();
            // A short observation ends the scan; what came before it stays.
            if (r == KVSasDatabase::kTruncated) break;
            if (r) return r;
            if (reader->GetValue(handles[0], &text) == KVSasDatabase::kValueBadHandle)
                return report(kError);
            // Trimming makes "A" padded with blanks and a plain "A" the same text before it is
            // gathered. A missing number arrives here as an empty text.
            const char* first = text.c();
            const char* last = first + text.len();
            KVTrimSpan(first, last);
            KVGatherValue(seen, first, static_cast<size_t>(last - first), values);
        }
        return 0;
    });
}
