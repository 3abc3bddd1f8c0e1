#pragma once

#include "util/T_KVList.h"

// A node's records as record indexes (positions in record set 0), with optional weights of
// their own; without them a record weighs the engine's weight of its index.
class KVIndExampleSet {
public:
    explicit KVIndExampleSet(T_KVList<double>* engineWeights = nullptr);
    KVIndExampleSet(const KVIndExampleSet& other) = default;
    KVIndExampleSet& operator=(const KVIndExampleSet& other) = default;

    // Total weight of the first n records; n below 0 means all.
    double getWeight(long n = -1) const;
    void append(const KVIndExampleSet& other);

    int hasWeights() const { return m_weights.getCount() > 0 ? 1 : 0; }
    long getCount() const { return m_records.getCount(); }
    // Weight of the record at position i of this set.
    double weightAt(long i) const {
        if (m_weights.getCount() > 0) return m_weights.getList()[i];
        if (m_engineWeights && m_engineWeights->getCount() > 0)
            return m_engineWeights->getList()[m_records.getList()[i]];
        return 1.0;
    }

    T_KVList<int32_t>& getRecords() { return m_records; }
    const T_KVList<int32_t>& getRecords() const { return m_records; }
    T_KVList<double>& getWeights() { return m_weights; }
    const T_KVList<double>& getWeights() const { return m_weights; }
    T_KVList<double>* getEngineWeights() const { return m_engineWeights; }

private:
    T_KVList<int32_t> m_records;
    T_KVList<double> m_weights;
    T_KVList<double>* m_engineWeights;
};
