#pragma once

#include "import/sas/KVSasDatabase.h"

// Reader of SAS for Windows data sets, in the layout before version 6.10 (descriptors after
// a fixed header, observations after them) or the paged one of 6.10 and later.
class KVSasWinDatabase : public KVSasDatabase {
public:
    explicit KVSasWinDatabase(KVError* error);
    int ReadCaseRecord() override;

private:
    int ReadHeader() override;
    int EndHeader() override;
    int version610() const;
    int fail() { return report(kHeaderCheck); }

    int32_t pageSize = 0;
    int32_t onPage = 0; // observations read on the current page
    int64_t descriptionsAt = 0;
    int64_t firstPageBytes = 0;
    bool firstPage = false;
};
