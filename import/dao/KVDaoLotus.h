#pragma once

#include <map>
#include <string>
#include <vector>

#include "import/dao/KVDaoDatabase.h"

// Lotus WKS and WK1 worksheets: the folder is the data base, each worksheet file in it a table
// whose first row names the columns (sales.wks is the table sales#wks, sales.wk1 is sales).
class KVDaoLotusDatabase : public KVDaoFileDatabase {
public:
    // extension ".wks" or ".wk1"; with replaceDot the table keeps the extension after a "#".
    KVDaoLotusDatabase(std::string extension, bool replaceDot)
        : m_extension(std::move(extension)), m_replaceDot(replaceDot) {}

    void Open(const std::string& folder) override;
    void Close() override {
        Forget();
        m_folder.clear();
    }
    bool IsOpen() const override { return !m_folder.empty(); }
    std::vector<KVDaoTableInfo> GetTableDefs() override;
    bool TablesAreFileNames() const override { return true; }
    std::vector<KVDaoFieldInfo> GetFields(const std::string& table) override;

    // The cells of a worksheet by row, then column; throws when the file is damaged.
    using Cells = std::map<uint32_t, std::map<uint32_t, KVDaoVariant>>;
    static Cells ReadCells(const std::string& path);

protected:
    std::unique_ptr<Rows> ReadTable(const std::string& table) override;

private:
    std::string FileOf(const std::string& table) const;

    std::string m_folder;
    std::string m_extension;
    bool m_replaceDot;
};
