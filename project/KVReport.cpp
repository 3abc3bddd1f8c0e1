/*
 * Keeps a named text and moves it to and from the project file as version word, name, kind and
 * text, in that order. The plain class cannot make its text: generate() reports an error, and a
 * derived class overrides it. write() and read() mirror each other, so a change to the record
 * belongs in both.
 */
#include "project/KVReport.h"

#include "data/KVBinStream.h"
#include "data/KVMessageTables.h"

const _KVErrMsg KVReport::kDefaultMessages[] = {
    {1, "Cannot create report."},
    {2, "Invalid rules format."},
    {3, "This version of Orevane cannot handle this new rules format."},
    {-1, nullptr},
};
const _KVErrMsg* KVReport::_sArrayError = KVReport::kDefaultMessages;
// A language library replaces the table along with the data library's own.
static KVMessageTableRegistrar s_register("KVReport", &KVReport::_sArrayError);

KVReport::KVReport(KVError* error) : KVFailer(error) {}

KVReport::KVReport(KVError* error, int32_t kind, const char* name)
    : KVFailer(error), m_kind(kind), m_name(name ? name : "") {}

KVReport::~KVReport() = default;

int KVReport::generate() {
    return report(kCannotCreate);
}

int KVReport::write(KVBinStream& out) const {
    // Nothing of a record the reader would refuse is written.
    if (m_name.len() > KVBinStream::kMaxString || m_text.len() > KVBinStream::kMaxString)
        return KVBinStream::kStringTooLong;
    if (out.write(kRecordVersion)) return KVBinStream::kWriteFailed;
    if (int e = out.write(m_name)) return e;
    if (out.write(m_kind)) return KVBinStream::kWriteFailed;
    return out.write(m_text);
}

int KVReport::read(KVBinStream& in) {
    // A negative word becomes a huge unsigned one in the check below and is refused as newer.
    int32_t version = 0;
    if (in.read(version)) return KVBinStream::kReadFailed;
    // The whole word counts: 0x10100 is no version 1 record.
    if (uint32_t(version) > kHighestVersion) return report(kNewerFormat);
    // The fields go into locals first, so a failure further on leaves the report as it was.
    cstr name;
    if (int e = in.read(name)) return e;
    int32_t kind = 0;
    if (in.read(kind)) return KVBinStream::kReadFailed;
    if (kind != 0) return report(kInvalidFormat);
    cstr text;
    if (int e = in.read(text)) return e;
    m_name = name;
    m_kind = kind;
    m_text = text;
    return 0;
}

// Not virtual: the copy of a rules report has its text but no criteria, so generate() on the copy
// just reports an error.
KVReport* KVReport::clone() const {
    KVReport* copy = new KVReport(m_error, m_kind, m_name.c());
    copy->m_text = m_text;
    return copy;
}
