#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "import/dao/KVDaoDatabase.h"

// Excel workbooks (.xls): each worksheet a table whose first row names the columns.
// The workbook library does not survive damaged files (it crashes, loops or leaks on them),
// so a child process reads the whole workbook and hands its cells over a pipe: a failure of
// the child is a file that cannot be read, never a failure of the program.
class KVDaoXlsDatabase : public KVDaoFileDatabase {
public:
    KVDaoXlsDatabase() = default;
    ~KVDaoXlsDatabase() override;
    KVDaoXlsDatabase(const KVDaoXlsDatabase&) = delete;
    KVDaoXlsDatabase& operator=(const KVDaoXlsDatabase&) = delete;

    void Open(const std::string& file) override;
    void Close() override;
    bool IsOpen() const override { return m_open; }
    std::vector<KVDaoTableInfo> GetTableDefs() override;
    std::vector<KVDaoFieldInfo> GetFields(const std::string& table) override;

    // Seconds the reading child may stay silent before it is taken as hung.
    static void SetSilenceLimit(int seconds);
    // Run by the reading child before it reads (tests make it fail or hang); null: none.
    static void SetChildStart(void (*start)());

    // A cell as the child hands it over; only cells that hold something are kept.
    struct Cell {
        uint16_t column;
        uint8_t kind; // a KVDaoVariant: 1 real, 2 text, 3 date, 4 empty
        double value;
        uint32_t text; // index into the sheet's texts
    };
    struct Sheet {
        std::string name;
        uint32_t rows = 0;
        uint16_t columns = 0;
        std::vector<uint32_t> rowStart; // rows + 1 offsets into cells
        std::vector<Cell> cells;
        std::vector<std::string> texts;
        KVDaoVariant variant(const Cell& cell) const;
        KVDaoVariant at(uint32_t row, uint16_t column) const;
    };

protected:
    std::unique_ptr<Rows> ReadTable(const std::string& table) override;

private:
    // The sheet by name, ignoring case; throws when there is none.
    const Sheet& Find(const std::string& table) const;

    bool m_open = false;
    std::vector<Sheet> m_sheets;
};
