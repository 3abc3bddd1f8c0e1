#pragma once

#include "import/sas/KVSasDescription.h"

// A variable of a SAS for Windows data set written before version 6.10: a 106-byte record
// of little-endian numbers.
class KVSasWinDescription : public KVSasDescription {
public:
    static constexpr int kRecordSize = 106;
    int read(KVSasStream& in) override;
};
