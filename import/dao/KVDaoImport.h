#pragma once

#include <memory>

#include "import/KVDBImport.h"
#include "import/dao/KVDaoDatabase.h"

// Every source read through the data-access layer: ODBC sources, data bases, spreadsheets,
// dBase files and fixed-width text. Opens the source read-only by name, lists its tables,
// opens one and lists its fields as objects.
class KVDaoImport : public KVDBImport {
public:
    KVDaoImport(const CImportSettings& settings, KVError* error);
    ~KVDaoImport() override;
    KVDaoImport(const KVDaoImport&) = delete;
    KVDaoImport& operator=(const KVDaoImport&) = delete;

    int readAttributes() override;
    int openFile(const char* path) override;
    int closeDB() override;
    int openTable(const char* name) override;
    int closeTable() override;
    int getTables(KVStrList& names) override;
    bool tableNamesAreFileNames() const override {
        return database && database->TablesAreFileNames();
    }
    int UpdateSymbolicValues(cstr name) override;

    KVDaoDatabase* getImportDatabase() const { return database.get(); }
    // Puts another backend in place of the one the kind chose (a source of the caller's own);
    // the open table is closed.
    void setImportDatabase(std::unique_ptr<KVDaoDatabase> other);
    KVDaoTableDef* getImportTable() { return &tableDef; }

    // The object type of a field type of the engine; -1 for one that cannot be imported.
    static int32_t ObjectType(int32_t fieldType);
    // The name the source table gives a kind, for messages.
    static const char* SourceName(EImportType type);
    // The data base a path opens: the folder that holds it (with a trailing '/') for a
    // source that is a folder of tables, else the path itself.
    static std::string DatabaseName(const char* path, int32_t flags);
    // Adds each non-empty distinct text of a column to names (and labels), in the engine's
    // order and letter case.
    static void GatherDistinct(KVDaoDatabase& database, const std::string& table,
                               const std::string& column, KVStrList& names,
                               KVStrList* labels = nullptr);
    // The same from rows whose first field holds the distinct values.
    static void ListDistinct(KVDaoRecordset& rows, KVStrList& names, KVStrList* labels);

private:
    // Runs an operation of the engine, turning its failure into message 2 and answer 2.
    template <class F> int guarded(F&& operation);

    std::unique_ptr<KVDaoDatabase> database;
    KVDaoTableDef tableDef;
};
