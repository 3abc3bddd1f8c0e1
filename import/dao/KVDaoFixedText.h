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
    bool TablesAreFileNames() const override { return true; }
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
    // The value of the column of a line (without its line end) that starts at byte at, as the
    // table's rows give it: blanks trimmed, null when empty or past the line's end.
    static KVDaoVariant FieldValue(const Layout& layout, const Column& column, const char* line,
                                   size_t length, size_t at);

protected:
    std::unique_ptr<Rows> ReadTable(const std::string& table) override;

private:
    std::string m_folder;
};
