#pragma once

#include <cstdint>

#include "import/sas/KVSasDescription.h"

// A variable of a SAS transport file: one 140-byte NAMESTR record of big-endian numbers.
class KVSasTransDescription : public KVSasDescription {
public:
    static constexpr int kRecordSize = 140;
    int read(KVSasStream& in) override;
    int32_t getJustification() const { return justification; }

private:
    int32_t justification = 0;
};
