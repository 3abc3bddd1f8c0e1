#pragma once

#include <string>

#include "import/dao/KVDaoDatabase.h"

// dBase and FoxPro tables: the folder is the data base, each .dbf file in it a table named
// after the file without its extension.
class KVDaoDbfDatabase : public KVDaoFileDatabase {
public:
    void Open(const std::string& folder) override;
    void Close() override {
        Forget();
        m_folder.clear();
    }
    bool IsOpen() const override { return !m_folder.empty(); }
    std::vector<KVDaoTableInfo> GetTableDefs() override;
    bool TablesAreFileNames() const override { return true; }
    std::vector<KVDaoFieldInfo> GetFields(const std::string& table) override;

protected:
    std::unique_ptr<Rows> ReadTable(const std::string& table) override;

private:
    // The file of a table, its extension matched ignoring case; throws when there is none.
    std::string FileOf(const std::string& table) const;

    std::string m_folder;
};
