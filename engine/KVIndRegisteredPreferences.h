#pragma once

#include "data/KVIndPreferences.h"

// A setup kept once in a tree's option registry, with the number of developed nodes using it.
class KVIndRegisteredPreferences final : public KVIndPreferences {
public:
    explicit KVIndRegisteredPreferences(const KVIndPreferences& setup) : KVIndPreferences(setup) {}
    KVIndRegisteredPreferences(const KVIndRegisteredPreferences&) = default;

    long useCount = 0;
};
