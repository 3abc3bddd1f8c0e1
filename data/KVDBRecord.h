#pragma once

#include <cstdint>

#include "data/KVFailer.h"
#include "util/KVStrList.h"
#include "util/T_KVList.h"

class KVDataBase;

// A cursor over one record set of a data base: a position in the set's record numbers and
// the texts of the record there, its number first. Positions outside the set are allowed
// and shown by eof() and bof(). It reports nothing itself; the base reports its failures.
class KVDBRecord : public KVFailer {
public:
    enum How { kFirst = 0, kNext = 1, kPrevious = 2, kLast = 3 };

    explicit KVDBRecord(KVDataBase* base);
    KVDBRecord(const KVDBRecord& other);
    KVDBRecord& operator=(const KVDBRecord& other);
    ~KVDBRecord() override;

    const _KVErrMsg* getArrayErrors() const override { return _sArrayError; }
    static const _KVErrMsg* _sArrayError;

    int open(int32_t set, const T_KVList<int32_t>& objects, int flag);
    int move(int how);
    int moveAbsolute(int32_t n);
    int moveRelative(int32_t d);
    int getAbsolutePosition(int32_t& n) const;
    int eof() const;
    int bof() const;
    int get(KVStrList& texts);

protected:
    static void setArrayErrors(const _KVErrMsg* table) { _sArrayError = table; }

private:
    int32_t count() const;

    KVDataBase* m_base;
    T_KVList<int32_t> m_objects;
    int32_t m_set = 0;
    int m_flag = 0;
    int32_t m_position = 0;
    T_KVList<int32_t> m_records;
};
