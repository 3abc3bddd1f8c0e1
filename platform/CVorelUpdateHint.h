#pragma once
#include "platform/CDocument.h"

class KVTreePreferences;

// Update codes of the project's views.
namespace UpdateCode {
inline constexpr int FontsChanged = 4660;
inline constexpr int DisplayOptionsChanged = 4661; // carries a CVorelUpdateHint
inline constexpr int NamesChanged = 4662;
inline constexpr int TreeRenamed = 4663;
} // namespace UpdateCode

// The display options whose change update code 4661 announces (not owned).
class CVorelUpdateHint : public CObject {
public:
    explicit CVorelUpdateHint(KVTreePreferences* options = nullptr) : m_options(options) {}
    KVTreePreferences* m_options;
};
