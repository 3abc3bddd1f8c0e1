/*
 * Derives a variable's kind from the numeric flag and the stored format name, then judges its
 * length by that kind, so setKind must run before refusesLength.
 */
#include "import/sas/KVSasDescription.h"

#include <cstring>

void KVSasDescription::setKind(bool numeric) {
    type = numeric ? kSasNumeric : kSasCharacter;
    if (!numeric) return;
    if (!std::strcmp(format, "DATE") || !std::strcmp(format, "DDMMYY"))
        type = kSasDate;
    else if (!std::strcmp(format, "TIME"))
        type = kSasTime;
    else if (!std::strcmp(format, "DATETIME"))
        type = kSasDateTime;
}

int KVSasDescription::refusesLength() const {
    if (length < 1) return 1;
    return type != kSasCharacter && length > kMaxNumericLength ? 1 : 0;
}
