#pragma once

#include <string>
#include <vector>

#include "import/dao/KVDaoDatabase.h"

// Fixed-width text files described by the schema.ini of their folder: the folder is the data
// base, each file with a FixedLength section a table named after the file with its last "."
// made "#" (data.txt is data#txt).
class KVDaoFixedTextDatabase : public KVDaoFileDatabase {
public:
    void Open(const std::string& folder) override;
    void Close() override {
        Forget();
        m_folder.clear();
    }
    bool IsOpen() const override { return !m_folder.empty(); }
    std::vector<KVDaoTableInfo> GetTableDefs() override;
    std::vector<KVDaoFieldInfo> GetFields(const std::string& table) override;

    // One column of a section: its name, the engine's type and its width.
    struct Column {
        std::string name;
        int32_t type = kDaoText;
        int width = 0;
    };
    struct Layout {
        std::string file;
        bool namesLine = false;
        char decimal = '.';
        std::vector<Column> columns;
    };
    // The layout of a table from schema.ini; throws when the table has none.
    Layout GetLayout(const std::string& table) const;

protected:
    std::unique_ptr<Rows> ReadTable(const std::string& table) override;

private:
    std::string m_folder;
};
