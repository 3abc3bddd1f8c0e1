/*
 * Decodes one old-layout descriptor into the inherited fields; a failed read gives -1, otherwise
 * refusesLength decides.
 */
#include "import/sas/KVSasWinDescription.h"

#include "import/sas/KVSasFields.h"

int KVSasWinDescription::read(KVSasStream& in) {
    uint16_t kind, len, number, f1, f2, pos;
    // Fields and skips total 106 bytes, so the next read begins at the next record.
    if (SasReadUInt16LE(in, &kind) || SasSkip(in, 2) || SasReadUInt16LE(in, &len) ||
        SasReadUInt16LE(in, &number) || SasReadText(in, name, sizeof name, 8, 1) ||
        SasReadText(in, label, sizeof label, 40, 1) ||
        SasReadText(in, format, sizeof format, 8, 1) || SasReadUInt16LE(in, &f1) ||
        SasReadUInt16LE(in, &f2) || SasSkip(in, 16) || SasReadUInt16LE(in, &pos) || SasSkip(in, 20))
        return -1;
    length = len;
    handle = number;
    formatLength = f1;
    formatDecimals = f2;
    position = pos;
    setKind(kind == 1);
    // The position was read as an unsigned 16-bit number, so it needs no test for being negative.
    return refusesLength();
}
