#pragma once

#include "attributes/KVIndStorage.h"
#include "attributes/_KVIndAttributeData.h"
#include "util/T_KVList.h"

// Storage base of the value columns of one value type: the stored values and the work column
// that holds them as doubles while this column is the engine's expanded one.
template <class T> class T_KVIndAttributeData : public _KVIndAttributeData {
public:
    using Storage = KVIndStorage<T>;

    T_KVIndAttributeData(KVDataBase* data, long object, T_KVList<double>* weights,
                         T_KVList<int32_t>* recordNumbers, _KVIndAttributeData** cache,
                         T_KVList<T>* values);
    ~T_KVIndAttributeData() override;

    T_KVList<double>* growColumn() override;
    int clearColumn() override;
    int getColumnValue(long index, int unknownIsValue, double* value) const override;
    int32_t getStorage() const override { return Storage::code; }
    long getCount() const override { return m_values->getCount(); }

    const T* values() const { return m_values->getList(); }
    const T_KVList<T>& getValues() const { return *m_values; }
    bool isUnknown(T v) const { return Storage::isUnknown(v, uint32_t(m_domainSize)); }
    static double toDouble(T v) { return Storage::toDouble(v); }

protected:
    _KVIndAttributeData** m_cache;
    T_KVList<double> m_work;
    T_KVList<T>* m_values;
};

template <class T>
T_KVIndAttributeData<T>::T_KVIndAttributeData(KVDataBase* data, long object,
                                              T_KVList<double>* weights,
                                              T_KVList<int32_t>* recordNumbers,
                                              _KVIndAttributeData** cache, T_KVList<T>* values)
    : _KVIndAttributeData(data, object, weights, recordNumbers), m_cache(cache), m_work(16, 16),
      m_values(values ? values : new T_KVList<T>(16, 16)) {}

template <class T> T_KVIndAttributeData<T>::~T_KVIndAttributeData() {
    delete m_values;
}

template <class T> T_KVList<double>* T_KVIndAttributeData<T>::growColumn() {
    if (m_cache && *m_cache == this) return &m_work;
    if (m_cache) {
        if (*m_cache) (*m_cache)->clearColumn();
        *m_cache = this;
    }
    const int32_t n = m_values->getCount();
    m_work.clear();
    m_work.expandLimit(n);
    const T* v = m_values->getList();
    for (int32_t i = 0; i < n; ++i)
        m_work.push(toDouble(v[i]));
    return &m_work;
}

template <class T> int T_KVIndAttributeData<T>::clearColumn() {
    m_work = T_KVList<double>(0, 16);
    if (m_cache) *m_cache = nullptr;
    return 0;
}

template <class T>
int T_KVIndAttributeData<T>::getColumnValue(long index, int unknownIsValue, double* value) const {
    if (index < 0 || index >= m_values->getCount()) return 0;
    const T v = m_values->getList()[index];
    // A value code is always an answer (the unknown one is the domain size); a number only when
    // it is known or the caller takes the unknown marker as it is stored.
    if (!Storage::isCode && !unknownIsValue && isUnknown(v)) return 0;
    *value = toDouble(v);
    return 1;
}
