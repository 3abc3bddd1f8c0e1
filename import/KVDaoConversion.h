#pragma once

#include "import/KVDBConversion.h"
#include "import/KVDaoDatabase.h"

class KVDaoImport;

// Converts the open table of a data-access source. The first pass asks the engine for each
// object's range or distinct values; the second counts the records, then reads them (with the
// weight as one more column of the same rows) and writes the data file.
class KVDaoConversion : public KVDBConversion {
public:
    KVDaoConversion(KVDaoImport* importer, KVProgressCallback progress, void* user, KVError* error);
    ~KVDaoConversion() override;

    int CompleteAttributeArray() override;
    int ImportData(const char* path) override;

    // An OLE date from a field value: the date at midnight, the date and time, or the time on
    // 1899-12-30. 0, or 4 and the fallback when the value is no valid date.
    static int VariantToDate(double& out, const KVDaoVariant& v, double fallback);
    static int VariantToDateTime(double& out, const KVDaoVariant& v, double fallback);
    static int VariantToTime(double& out, const KVDaoVariant& v, double fallback);

private:
    int firstPass();
    int secondPass(const char* path);
    // The lowest and highest value of a numeric or date object, null when it has none.
    void range(int32_t i, KVDaoVariant& lowest, KVDaoVariant& highest);

    KVDaoImport* daoImport;
    KVDaoDatabase* database;
    KVDaoTableDef* tableDef;
};
