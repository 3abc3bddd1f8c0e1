#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "import/dao/KVDaoDatabase.h"

// A folder of this process's own for the files of one input.
inline const std::string& DaoFuzzFolder() {
    static const std::string folder = [] {
        std::string f = "/tmp/fuzz_dao_" + std::to_string(getpid());
        mkdir(f.c_str(), 0700);
        return f + "/";
    }();
    return folder;
}

inline void DaoFuzzWrite(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Opens the source as the importer does and reads every table every way the import does:
// fields, all rows, then the count, ranges and distinct values of each column.
inline void DaoFuzzRead(EImportType type, const std::string& name) {
    std::unique_ptr<KVDaoDatabase> db = KVDaoDatabase::Create(type, "");
    if (!db) return;
    try {
        db->Open(name);
        for (const KVDaoTableInfo& t : db->GetTableDefs()) {
            try {
                std::vector<KVDaoFieldInfo> fields = db->GetFields(t.name);
                KVDaoQuery all{KVDaoQuery::kColumns, t.name, {}};
                for (const KVDaoFieldInfo& f : fields)
                    all.columns.push_back(f.name);
                for (auto rows = db->OpenRecordset(all); !rows->IsEOF(); rows->MoveNext())
                    for (int i = 0; i < rows->GetFieldCount(); ++i) {
                        cstr text;
                        double d;
                        VariantToText(text, rows->GetFieldValue(i), "");
                        VariantToOleDate(d, rows->GetFieldValue(i), 0);
                    }
                db->OpenRecordset({KVDaoQuery::kCount, t.name, {}});
                for (size_t c = 0; c < fields.size() && c < 8; ++c) {
                    db->OpenRecordset({KVDaoQuery::kMinMax, t.name, {fields[c].name}});
                    db->OpenRecordset({KVDaoQuery::kDistinct, t.name, {fields[c].name}});
                }
            } catch (const KVDaoException&) {
            }
        }
    } catch (const KVDaoException&) {
    }
}
