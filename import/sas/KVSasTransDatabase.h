#pragma once

#include "import/sas/KVSasDatabase.h"

// Reader of the first member of a SAS transport (XPORT) file: 80-byte header records,
// 140-byte NAMESTR descriptors and observations of IBM hexadecimal reals.
class KVSasTransDatabase : public KVSasDatabase {
public:
    explicit KVSasTransDatabase(KVError* error);
    int GetNumberofCases(int32_t* count) override;
    int ReadCaseRecord() override;

private:
    int ReadHeader() override;
    int EndHeader() override;
    // Where the member's observations end: at the next member's header, or the file's end.
    int64_t memberEnd(int64_t start);
};
