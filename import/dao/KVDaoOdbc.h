#pragma once

#include <string>
#include <vector>

#include "import/dao/KVDaoDatabase.h"

// ODBC sources through the driver manager. A source is named only by a data-source name
// from the driver manager's own list, never by a connection string (which could load any
// driver library); the connection asks for read-only access, and the only statements run
// are the rendered queries, every name quoted with the driver's identifier quote.
class KVDaoOdbcDatabase : public KVDaoDatabase {
public:
    KVDaoOdbcDatabase();
    ~KVDaoOdbcDatabase() override;
    KVDaoOdbcDatabase(const KVDaoOdbcDatabase&) = delete;
    KVDaoOdbcDatabase& operator=(const KVDaoOdbcDatabase&) = delete;

    // The data-source names the driver manager lists.
    static std::vector<std::string> GetDataSources();

    void Open(const std::string& name) override;
    void Close() override;
    bool IsOpen() const override { return m_dbc != nullptr; }
    std::vector<KVDaoTableInfo> GetTableDefs() override;
    std::vector<KVDaoFieldInfo> GetFields(const std::string& table) override;
    std::unique_ptr<KVDaoRecordset> OpenRecordset(const KVDaoQuery& query) override;
    const std::string& GetQuote() const { return m_quote; }

private:
    void* m_env = nullptr;
    void* m_dbc = nullptr;
    std::string m_quote;
};
