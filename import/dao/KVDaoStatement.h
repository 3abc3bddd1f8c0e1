#pragma once

#include <initializer_list>
#include <string>

#include "import/dao/KVDaoDatabase.h"
#include "util/cstr.h"

// Builds the text of a statement. Every name goes in as a quoted identifier, with the quote
// character doubled inside it, so no table or column name can end the quoting or be read as
// a keyword (a column named Order or Date).
class KVDaoStatement {
public:
    explicit KVDaoStatement(const char* quote = "`") : m_quote(quote ? quote : "`") {}

    void AppendName(const char* name);
    void Append(const char* text) { m_text += text; }
    // Copies the format, each "%s" taking the next name through AppendName.
    void Format(const char* format, std::initializer_list<const char*> names);
    const std::string& GetText() const { return m_text; }
    void Clear() { m_text.clear(); }

    // The statement of a structured query.
    static std::string Render(const KVDaoQuery& query, const char* quote);

private:
    std::string m_quote;
    std::string m_text;
};
