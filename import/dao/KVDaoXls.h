#pragma once

#include <string>
#include <vector>

#include "import/dao/KVDaoDatabase.h"

// Excel workbooks (.xls): each worksheet a table whose first row names the columns.
class KVDaoXlsDatabase : public KVDaoFileDatabase {
public:
    KVDaoXlsDatabase() = default;
    ~KVDaoXlsDatabase() override;
    KVDaoXlsDatabase(const KVDaoXlsDatabase&) = delete;
    KVDaoXlsDatabase& operator=(const KVDaoXlsDatabase&) = delete;

    void Open(const std::string& file) override;
    void Close() override;
    bool IsOpen() const override { return m_handle != nullptr; }
    std::vector<KVDaoTableInfo> GetTableDefs() override;
    std::vector<KVDaoFieldInfo> GetFields(const std::string& table) override;

protected:
    std::unique_ptr<Rows> ReadTable(const std::string& table) override;

private:
    // The sheet's index, selected as the active one; throws when there is none.
    unsigned short Select(const std::string& table);
    // The value of a cell of the active sheet.
    KVDaoVariant Cell(unsigned row, unsigned short column) const;

    const void* m_handle = nullptr;
    friend class KVDaoXlsRows;
};
