#pragma once
#include <QString>
#include <functional>

class QLibrary;

// Parts of the program whose message tables a language library may replace register here;
// each is told the loaded library and its language code.
using LanguageBinder = std::function<void(QLibrary& library, const QString& code)>;
void AddLanguageBinder(LanguageBinder binder);
void RunLanguageBinders(QLibrary& library, const QString& code);
