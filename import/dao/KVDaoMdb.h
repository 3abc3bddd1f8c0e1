#pragma once

#include <set>
#include <string>
#include <vector>

#include "import/dao/KVDaoDatabase.h"

class KVDaoMdbRows;

// Access data bases (.mdb), read-only: the user tables of the catalog, their columns, and
// their rows in file order.
class KVDaoMdbDatabase : public KVDaoFileDatabase {
public:
    KVDaoMdbDatabase() = default;
    ~KVDaoMdbDatabase() override;
    KVDaoMdbDatabase(const KVDaoMdbDatabase&) = delete;
    KVDaoMdbDatabase& operator=(const KVDaoMdbDatabase&) = delete;

    void Open(const std::string& file) override;
    void Close() override;
    bool IsOpen() const override { return m_handle != nullptr; }
    std::vector<KVDaoTableInfo> GetTableDefs() override;
    std::vector<KVDaoFieldInfo> GetFields(const std::string& table) override;

    // The engine's field type of a column type of the file.
    static int32_t FieldType(int columnType);

protected:
    std::unique_ptr<Rows> ReadTable(const std::string& table) override;

private:
    // The catalog entry of a table by name (ignoring case); throws when there is none.
    void* Entry(const std::string& table);

    void* m_handle = nullptr;
    std::string m_file;
    std::set<KVDaoMdbRows*> m_rows;     // readers alive, detached when the data base closes
    KVDaoMdbRows* m_lastRead = nullptr; // whose page the handle's buffer holds now
    friend class KVDaoMdbRows;
};
