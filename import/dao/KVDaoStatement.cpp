/*
 * Turns a structured query into SQL text in which table and column names are written as quoted
 * identifiers.
 */
#include "import/dao/KVDaoStatement.h"

void KVDaoStatement::AppendName(const char* name) {
    m_text += m_quote;
    for (const char* p = name ? name : ""; *p; ++p) {
        // With " as the quote, the name a"b comes out as "a""b", so the inner quote does not end
        // the name.
        if (m_quote.size() == 1 && *p == m_quote[0]) m_text += m_quote;
        m_text += *p;
    }
    m_text += m_quote;
}

void KVDaoStatement::Format(const char* format, std::initializer_list<const char*> names) {
    m_text.clear();
    auto next = names.begin();
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            // A %s beyond the last name gives an empty quoted name, and surplus names are ignored.
            AppendName(next != names.end() ? *next++ : "");
            ++p;
        } else {
            m_text += *p;
        }
    }
}

std::string KVDaoStatement::Render(const KVDaoQuery& query, const char* quote) {
    KVDaoStatement s(quote);
    // Only the first column counts for kDistinct and kMinMax; kCount uses none and kColumns writes
    // them all in order.
    const char* first = query.columns.empty() ? "" : query.columns[0].c_str();
    switch (query.kind) {
    case KVDaoQuery::kDistinct:
        s.Format("SELECT DISTINCT %s FROM %s", {first, query.table.c_str()});
        break;
    case KVDaoQuery::kMinMax:
        s.Format("SELECT MIN(%s), MAX(%s) FROM %s", {first, first, query.table.c_str()});
        break;
    case KVDaoQuery::kCount:
        s.Format("SELECT COUNT(*) FROM %s", {query.table.c_str()});
        break;
    case KVDaoQuery::kColumns:
        s.Append("SELECT ");
        for (size_t k = 0; k < query.columns.size(); ++k) {
            if (k) s.Append(", ");
            s.AppendName(query.columns[k].c_str());
        }
        s.Append(" FROM ");
        s.AppendName(query.table.c_str());
        break;
    }
    return s.GetText();
}
