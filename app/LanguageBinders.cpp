/*
 * Keeps one program-wide list of binders and runs them in the order they were added.
 */
#include "app/LanguageBinders.h"

#include <vector>

namespace {
std::vector<LanguageBinder>& binders() {
    // Built on first use, so binders can be added during static initialisation.
    static std::vector<LanguageBinder> b;
    return b;
}
} // namespace

void AddLanguageBinder(LanguageBinder binder) {
    binders().push_back(std::move(binder));
}

void RunLanguageBinders(QLibrary& library, const QString& code) {
    for (auto& b : binders())
        b(library, code);
}
