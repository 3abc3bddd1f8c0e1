#pragma once

#include "import/sas/KVSasDescription.h"

// A variable of a SAS for Windows data set of version 6.10 or later: a 112-byte record of
// little-endian numbers, marked "NAME".
class KVSasWin610Description : public KVSasDescription {
public:
    static constexpr int kRecordSize = 112;
    int read(KVSasStream& in) override;
};
