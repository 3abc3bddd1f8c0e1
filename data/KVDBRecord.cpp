/*
 * Moves a position through a copy of a set's record numbers and turns the record under it into
 * texts. open() fills the copy and has to come before get(). The moves change the position without
 * clamping it, and eof(), bof() and get() judge it afterwards.
 */
#include "data/KVDBRecord.h"

#include "data/KVDataBase.h"
#include "data/KVMessageTables.h"
#include "util/cstr.h"

namespace {
const _KVErrMsg s_table[] = {{-1, nullptr}};
}

const _KVErrMsg* KVDBRecord::_sArrayError = s_table;
static KVMessageTableRegistrar s_register("KVDBRecord", &KVDBRecord::_sArrayError);

// A null base is accepted here, but count(), open() and get() go through the base, so they need
// one that is set.
KVDBRecord::KVDBRecord(KVDataBase* base)
    : KVFailer(base ? base->getError() : nullptr), m_base(base) {}

KVDBRecord::KVDBRecord(const KVDBRecord& other) = default;
KVDBRecord& KVDBRecord::operator=(const KVDBRecord& other) = default;
KVDBRecord::~KVDBRecord() = default;

int32_t KVDBRecord::count() const {
    return m_base->getExamplesNumber(m_set);
}

int KVDBRecord::open(int32_t set, const T_KVList<int32_t>& objects, int flag) {
    m_objects = objects;
    m_set = set;
    m_flag = flag;
    m_position = 0;
    return m_base->getExamples(set, m_records);
}

int KVDBRecord::move(int how) {
    switch (how) {
    case kFirst:
        m_position = 0;
        break;
    case kNext:
        ++m_position;
        break;
    case kPrevious:
        --m_position;
        break;
    case kLast:
        // With 5 records this gives 4. An empty set gives -1, so bof() then returns 1.
        m_position = count() - 1;
        break;
    default:
        break;
    }
    return 0;
}

int KVDBRecord::moveAbsolute(int32_t n) {
    // The position is stored even when the result is 1.
    m_position = n;
    return (n < 0 || n >= count()) ? 1 : 0;
}

int KVDBRecord::moveRelative(int32_t d) {
    m_position += d;
    return 0;
}

int KVDBRecord::getAbsolutePosition(int32_t& n) const {
    n = m_position;
    return (eof() || bof()) ? 1 : 0;
}

int KVDBRecord::eof() const {
    return m_position >= count() ? 1 : 0;
}
int KVDBRecord::bof() const {
    return m_position < 0 ? 1 : 0;
}

int KVDBRecord::get(KVStrList& texts) {
    texts.clear();
    // Callers test eof() and bof() first; a position outside the set reads nothing.
    if (m_position < 0 || m_position >= m_records.getCount()) return 2;
    const int32_t record = m_records[m_position];
    if (int r = m_base->getValueList(m_objects, record, texts)) return r;
    cstr number;
    number.set(static_cast<long>(record));
    // Goes in front once the values are there, so a failed read adds no number.
    texts.insert(number.c(), 0);
    return 0;
}
