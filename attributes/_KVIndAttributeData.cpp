/*
 * Turns a storage code known at run time into a typed value column. withStorage maps the code to a
 * C++ type, and the list helpers and create run their generic code on that type. A value list
 * travels as void* from newValueList to create or deleteValueList, so its storage code must travel
 * with it. The base constructor takes the object's type and domain size from the data base.
 */
#include "attributes/_KVIndAttributeData.h"

#include "attributes/KVIndScratch.h"
#include "engine/KVIndWorkers.h"

#include "attributes/T_KVIndOrderedData.h"
#include "attributes/T_KVIndSymbolicData.h"
#include "data/KVDataBase.h"
#include "data/KVMessageTables.h"

#include <algorithm>

namespace {
const _KVErrMsg kNoMessages[] = {{-1, "\n"}};

// Calls fn with a null pointer of which only the type matters: fn takes T from it and must not
// follow it. Code 7 and others not listed arrive as void*, which the callers sort out with if
// constexpr. Every case must give the same return type, or the deduced auto does not compile.
template <class Fn> auto withStorage(int32_t storage, Fn&& fn) {
    switch (storage) {
    case 1:
        return fn((char*)nullptr);
    case 2:
        return fn((unsigned char*)nullptr);
    case 3:
        return fn((short*)nullptr);
    case 4:
        return fn((unsigned short*)nullptr);
    case 5:
        return fn((int*)nullptr);
    case 6:
        return fn((unsigned int*)nullptr);
    case 8:
        return fn((double*)nullptr);
    default:
        return fn((void*)nullptr);
    }
}
} // namespace

_KVIndAttributeData::_KVIndAttributeData(KVDataBase* data, long object, T_KVList<double>* weights,
                                         T_KVList<int32_t>* recordNumbers)
    : KVFailer(data ? data->getError() : nullptr), m_weights(weights),
      m_recordNumbers(recordNumbers), m_data(data), m_object(object) {
    if (data) {
        m_type = data->attributeType(int32_t(object));
        // Other types have no value codes to count, and their domain size stays 0.
        if (m_type == 0 || m_type == 1) m_domainSize = data->domainSize(int32_t(object));
    }
}

_KVIndAttributeData::~_KVIndAttributeData() = default;

KVIndScratch& _KVIndAttributeData::scratch() {
    // The engine's work arrays come first; the column's own are made at first need and then kept.
    if (m_workers) return m_workers->scratch();
    if (!m_ownScratch) m_ownScratch = std::make_unique<KVIndScratch>();
    return *m_ownScratch;
}

const _KVErrMsg* _KVIndAttributeData::_sArrayError = kNoMessages;
static KVMessageTableRegistrar s_columnTable("_KVIndAttributeData",
                                             &_KVIndAttributeData::_sArrayError);

void* _KVIndAttributeData::newValueList(int32_t storage) {
    return withStorage(storage, [](auto* tag) -> void* {
        using T = std::remove_pointer_t<decltype(tag)>;
        if constexpr (std::is_void_v<T>)
            return nullptr;
        else
            return new T_KVList<T>(16, 16);
    });
}

void _KVIndAttributeData::deleteValueList(int32_t storage, void* list) {
    withStorage(storage, [list](auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        // The storage code must be the one the list was made with, as the cast cannot check it.
        if constexpr (!std::is_void_v<T>) delete static_cast<T_KVList<T>*>(list);
    });
}

bool _KVIndAttributeData::allUnitWeights(const T_KVList<double>& weights) {
    // A chunk at a time without a branch per weight.
    constexpr int32_t kChunk = 4096;
    const int32_t n = weights.getCount();
    const double* w = weights.getList();
    bool unit = true;
    // The test between chunks ends the scan early: with 10000 weights and a 2.0 at index 5, only
    // the first 4096 are read. An empty list counts as unit.
    for (int32_t from = 0; from < n && unit; from += kChunk) {
        const int32_t to = std::min(n, from + kChunk);
        for (int32_t i = from; i < to; ++i)
            unit &= w[i] == 1.0;
    }
    return unit;
}

_KVIndAttributeData* _KVIndAttributeData::create(KVDataBase* data, int32_t object, int32_t type,
                                                 int32_t storage, T_KVList<double>* weights,
                                                 T_KVList<int32_t>* recordNumbers,
                                                 _KVIndAttributeData** cache, void* values,
                                                 bool orderLater, int unitWeights) {
    return withStorage(storage, [&](auto* tag) -> _KVIndAttributeData* {
        using T = std::remove_pointer_t<decltype(tag)>;
        if constexpr (std::is_void_v<T>) {
            return nullptr;
        } else {
            auto* list = static_cast<T_KVList<T>*>(values);
            constexpr bool code = KVIndStorage<T>::isCode;
            // Types 0 and 1 need a code storage, type 2 a number storage other than double, types
            // above 2 double. Type 3 in storage 5 (int) is thus refused.
            const bool symbolicType = type == 0 || type == 1;
            // A storage that does not fit the type would read values as the wrong kind.
            if (code != symbolicType || (type > 2 && !std::is_same_v<T, double>) ||
                (type == 2 && (code || std::is_same_v<T, double>))) {
                delete list;
                return nullptr;
            }
            _KVIndAttributeData* column = nullptr;
            if constexpr (code) {
                if (type == 0)
                    column = new T_KVIndSymbolicData<T>(data, object, weights, recordNumbers, cache,
                                                        list);
            }
            // Type 1 has codes but also an order, so it shares the ordered column with the
            // numbers.
            if (!column)
                column = new T_KVIndOrderedData<T>(data, object, weights, recordNumbers, cache,
                                                   list, orderLater);
            column->m_unitWeights =
                weights && (unitWeights < 0 ? allUnitWeights(*weights) : unitWeights != 0);
            return column;
        }
    });
}
