#pragma once
// The import source table (one entry per kind of source, entry i of kind i) and the kinds the
// New Project wizard offers.
#include "import/CImportSettings.h"

inline constexpr int kImportSourceCount = 25;
extern const CImportSettings kImportSources[kImportSourceCount];

inline constexpr int kOfferedSourceCount = 2;
extern const EImportType kOfferedSources[kOfferedSourceCount];

// The wizard's own texts: the source names, filters, questions and messages.
void RegisterImportTexts();
