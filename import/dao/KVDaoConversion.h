#pragma once

#include <memory>

#include "import/KVDBConversion.h"
#include "import/dao/KVDaoDatabase.h"

class KVDaoImport;

// Converts the open table of a data-access source. The first pass asks the engine for each
// object's range or distinct values; the second counts the records, then reads them (with the
// weight as one more column of the same rows) and writes the data file through the base's
// pass.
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

protected:
    // A field value as an object of the type reads it: 0, or 4 and the fallback when it is
    // none.
    static int Convert(int32_t type, double& out, const KVDaoVariant& v, double fallback);
    // Whether the engine's own MIN and MAX give the range of an object of this type.
    static bool EngineRange(int32_t objectType, int32_t fieldType);
    // The second pass's readings of a field value.
    static ValueState IntegerOf(const KVDaoVariant& v, int32_t& value);
    static ValueState RealOf(const KVDaoVariant& v, int32_t type, double& value);
    static ValueState TextOf(const KVDaoVariant& v, cstr& text);
    static double WeightOf(const KVDaoVariant& w);

    // Completes the objects not yet completed, from the ranges and distinct values below;
    // progress reports the objects done when asked.
    int completeObjects(bool progress);
    // The lowest and highest value of a numeric or date object, null when it has none; and
    // the distinct values of a symbolic one, as texts.
    virtual void range(int32_t i, KVDaoVariant& lowest, KVDaoVariant& highest);
    virtual void distinct(int32_t i, KVStrList& names, KVStrList* labels);

    KVDaoImport* daoImport;
    KVDaoDatabase* database;
    KVDaoTableDef* tableDef;

private:
    // The passes call the record and value readers below, inlined where they are defined.
    friend class KVDBConversion;

    int firstPass();

    inline int CountRecords(Pass pass, int32_t& count);
    inline int NextRecord();
    inline int EndOfRecords(Pass pass);
    inline int RecordProgress(Pass pass, int32_t index, int32_t count);
    inline ValueState ReadInteger(int32_t object, int32_t& value);
    inline ValueState ReadReal(int32_t object, int32_t type, double& value);
    inline ValueState ReadText(int32_t object, const char*& text, size_t& length);
    inline ValueState ReadWeight(double& weight);

    // The records of the second pass, with the weight as one more column; opened after the
    // header is written.
    std::unique_ptr<KVDaoRecordset> rows;
    cstr text;
};
