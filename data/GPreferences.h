// The table-driven base of every set of options: a derived class declares its values as members
// and a static table with one row per option; this class reads, writes, copies and compares them.
#pragma once

#include <cstdint>
#include <type_traits>

#include "data/KVNodeColors.h"
#include "util/T_KVList.h"

class GPreferences;
class KVBinStream;

enum prefType : int32_t {
    kPrefFlag = 0,
    kPrefNumber = 1,
    kPrefChoice = 2,
    kPrefReal = 3,
    kPrefNumbers = 4,
    kPrefReals = 5,
    kPrefNodeColors = 6,
    kPrefObjectFlags = 7, // one 0/1 entry per element of the object list it goes with
};

// One option: its id, where its value lies in the object, its key and its type. A table ends
// with id -1. The place is a function rather than a byte offset, which a class with virtual
// functions does not give reliably.
struct prefRecord {
    int32_t id;
    void* (*place)(GPreferences* object);
    const char* key;
    int32_t type;
};

namespace kvpref {

template <int32_t Type> struct valueOf;
template <> struct valueOf<kPrefFlag> { using type = int32_t; };
template <> struct valueOf<kPrefNumber> { using type = int32_t; };
template <> struct valueOf<kPrefChoice> { using type = int32_t; };
template <> struct valueOf<kPrefReal> { using type = double; };
template <> struct valueOf<kPrefNumbers> { using type = T_KVList<int32_t>; };
template <> struct valueOf<kPrefReals> { using type = T_KVList<double>; };
template <> struct valueOf<kPrefNodeColors> { using type = KVNodeColors; };
template <> struct valueOf<kPrefObjectFlags> { using type = T_KVList<int32_t>; };

template <class D, class M, M D::*Member> void* place(GPreferences* object) {
    return &(static_cast<D*>(object)->*Member);
}

template <int32_t Type, class D, class M, M D::*Member>
constexpr prefRecord row(int32_t id, const char* key) {
    static_assert(std::is_same_v<M, typename valueOf<Type>::type>,
                  "the member does not hold its option type");
    return prefRecord{id, &place<D, M, Member>, key, Type};
}

} // namespace kvpref

// A table row over a member, keyed by the member's name, its type checked at compile time.
#define KV_PREF_ROW(Class, id, member, type) KV_PREF_ROW_KEY(Class, id, member, #member, type)
#define KV_PREF_ROW_KEY(Class, id, member, key, type)                                              \
    kvpref::row<type, Class, decltype(Class::member), &Class::member>(id, key)
#define KV_PREF_END                                                                                \
    prefRecord {                                                                                   \
        -1, nullptr, nullptr, 0                                                                    \
    }

class GPreferences {
public:
    virtual void defaultPreferences() = 0;
    // 0 on success; 1 for an unknown id or a type the form does not take (nothing written).
    virtual int get(int id, T_KVList<double>* out) const;
    virtual int get(int id, double* out) const;
    virtual int get(int id, int32_t* out) const;
    int get(int id, T_KVList<int32_t>* out) const;
    // The stored list itself; valid while this object lives.
    int get(int id, T_KVList<int32_t>** out) const;
    int get(int id, KVNodeColors* out) const;

    int set(int id, int32_t value);
    int set(int id, double value);
    int set(int id, const T_KVList<int32_t>& value);
    int set(int id, const T_KVList<double>& value);
    int set(int id, const KVNodeColors& value);

    const prefRecord* getRecord(int id) const;
    // The id of the key, compared without regard to case; -1 when none.
    int getSelector(const char* key) const;
    const prefRecord* getPrefRecord() const { return m_table; }

    // The option record; write and compare use the stored values, never fixed answers.
    int write(KVBinStream* stream) const;
    int read(KVBinStream* stream);
    int copy(const GPreferences* from);
    int operator==(const GPreferences& other) const;

protected:
    explicit GPreferences(const prefRecord* table) : m_table(table) {}
    GPreferences(const GPreferences& other) = default;
    GPreferences& operator=(const GPreferences& other) = default;
    ~GPreferences() = default;

    // The value member of a row, of the type its code says.
    template <class T> T* value(const prefRecord* row) const {
        return static_cast<T*>(row->place(const_cast<GPreferences*>(this)));
    }
    // The row of id when its type is one of the given ones, else null.
    const prefRecord* row(int id, std::initializer_list<int32_t> types) const;

private:
    const prefRecord* m_table;
};
