/*
 * Supplies the base class's two passes with records from a SAS reader. Both entry points hand this
 * object to the base's record loops, which use the methods below to open, count, step and read.
 * OpenSource has to come first, since it turns the object names into the handles by which values,
 * labels and the weight are read. The Read methods translate the reader's codes into a value, no
 * value or a bad value.
 */
#include "import/sas/KVSasConversion.h"

#include <cstring>

#include "data/KVAttributeArray.h"
#include "data/KVError.h"
#include "import/KVConversionPasses.h"
#include "import/sas/KVSasDatabase.h"
#include "import/sas/KVSasImport.h"
#include "util/KVText.h"

KVSasConversion::KVSasConversion(KVSasImport* imp, KVProgressCallback callback, void* user,
                                 KVError* error)
    : KVDBConversion(imp, callback, user, error), sasImport(imp),
      reader(imp->getSasImportDatabase()) {}

KVSasConversion::~KVSasConversion() = default;

int KVSasConversion::CompleteAttributeArray() {
    return RunFirstPass([this] { return ScanRecords(*this); });
}

int KVSasConversion::ImportData(const char* path) {
    return RunSecondPass([this, path] { return WriteRecords(*this, path); });
}

// Reopens the file for each pass and looks the handles up anew, in the order of the names, so
// handles[i] belongs to object i.
int KVSasConversion::OpenSource(Pass pass) {
    if (int r = sasImport->Reopen()) return r;
    handles.clear();
    // A name the file does not hold is an error, never the code of a stop.
    if (reader->GetHandles(attributeArray->names, &handles)) return kError;
    // -1 means no weight; it is looked up for the second pass alone, the one that writes weights.
    weightHandle = -1;
    if (pass == kSecondPass && frequencyIndex != -1 &&
        reader->GetHandle(frequencyName, &weightHandle))
        return kError;
    return 0;
}

int KVSasConversion::CountRecords(Pass, int32_t& count) {
    // Gives count a value even if the reader fails before setting one.
    count = 0;
    return reader->GetNumberofCases(&count);
}

int KVSasConversion::NextRecord() {
    return reader->ReadCaseRecord();
}

void KVSasConversion::CompleteLabels() {
    KVAttributeArray& a = *attributeArray;
    const auto& descriptions = reader->GetDescriptions();
    for (int32_t i = 0; i < a.names.getCount(); ++i) {
        // A label field of blanks reads as one blank: that is no label either.
        const char* label = descriptions[handles[i]]->getLabel();
        // strspn counts the leading white space: for " " it is 1, equal to the length, so no label
        // is set; for " Age" it is 1 of 4, and the label is taken with its blank.
        if (*label && std::strspn(label, " \t\n\v\f\r") < std::strlen(label))
            a.labels.replaceIndex(label, i);
    }
}

KVDBConversion::ValueState KVSasConversion::ReadInteger(int32_t object, int32_t& value) {
    const int r = reader->GetValue(handles[object], &value);
    // A handle the reader rejects is an error; any other nonzero code means the record has no
    // value here.
    if (r == KVSasDatabase::kValueBadHandle) return kBadValue;
    return r == 0 ? kValue : kNoValue;
}

KVDBConversion::ValueState KVSasConversion::ReadReal(int32_t object, int32_t type, double& value) {
    const int32_t h = handles[object];
    if (type == kKVReal) {
        const int r = reader->GetValue(h, &value);
        if (r == KVSasDatabase::kValueBadHandle) return kBadValue;
        return r == 0 ? kValue : kNoValue;
    }
    // Dates and times go through another call with its own code for a bad handle, so the test
    // differs from the one above.
    const int r = reader->GetValueDate(h, &value, type);
    if (r == KVSasDatabase::kDateBadHandle) return kBadValue;
    return r == 0 ? kValue : kNoValue;
}

// A character variable's bytes as stored, or a number's text form, without white space at
// either end.
KVDBConversion::ValueState KVSasConversion::ReadText(int32_t object, const char*& text,
                                                     size_t& length) {
    const int32_t h = handles[object];
    const char* first = nullptr;
    int32_t stored = 0;
    int r = reader->GetText(h, &first, &stored);
    // A numeric variable is read again as text into scratch, so that text stays in place until
    // scratch is next written.
    if (r == KVSasDatabase::kValueNotCharacter) {
        r = reader->GetValue(h, &scratch);
        first = scratch.c();
        stored = scratch.len();
    }
    if (r) return kBadValue;
    // The length bounds the text, not a closing zero: the five bytes "  NY " come back as NY with
    // length 2, and a blank field as a value of length 0.
    const char* last = first + stored;
    KVTrimSpan(first, last);
    text = first;
    length = static_cast<size_t>(last - first);
    return kValue;
}

// Needs the weightHandle that OpenSource sets when the second pass has a weight.
KVDBConversion::ValueState KVSasConversion::ReadWeight(double& weight) {
    const int r = reader->GetValue(weightHandle, &weight);
    if (r == KVSasDatabase::kValueBadHandle) return kBadValue;
    return r == 0 ? kValue : kNoValue;
}
