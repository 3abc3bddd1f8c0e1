#pragma once

#include "util/T_KVList.h"

// The branch range of a tree node: the values of the tested object that lead to it.
class _KVIndRange {
public:
    _KVIndRange() = default;
    virtual ~_KVIndRange() = default;
    virtual _KVIndRange* clone() const = 0;
    // Both answer 1 when there is no such bound (and leave *bound alone).
    virtual int lower(double* bound) const;
    virtual int upper(double* bound) const;
    // Narrows this range to what it shares with other, a range of the same kind.
    virtual void intersect(const _KVIndRange& other) = 0;

protected:
    _KVIndRange(const _KVIndRange&) = default;
    _KVIndRange& operator=(const _KVIndRange&) = default;
};

// Branch of an unordered symbolic test: a set of value codes, in the order added.
class _KVIndSetRange : public _KVIndRange {
public:
    _KVIndSetRange();
    explicit _KVIndSetRange(const T_KVList<int32_t>& codes);
    _KVIndRange* clone() const override;
    void intersect(const _KVIndRange& other) override;
    // Appends other's codes without removing duplicates (grouping of siblings).
    void addCodes(const _KVIndSetRange& other);
    void addCode(long code) { m_codes.push(code); }
    int contains(long code) const;
    const T_KVList<int32_t>& getCodes() const { return m_codes; }
    T_KVList<int32_t>& getCodes() { return m_codes; }

private:
    T_KVList<int32_t> m_codes;
};

// Branch of an ordered test: low < v <= high, either end possibly absent.
class _KVIndIntervalRange : public _KVIndRange {
public:
    _KVIndIntervalRange(double low = 0.0, double high = 0.0, int lowAbsent = 1, int highAbsent = 1);
    _KVIndRange* clone() const override;
    int lower(double* bound) const override;
    int upper(double* bound) const override;
    void intersect(const _KVIndRange& other) override;
    int contains(double v) const;

    double low;
    double high;
    int lowAbsent;
    int highAbsent;
};
