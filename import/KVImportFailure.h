#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include "data/KVError.h"

// A failure of an import, with its text and, when the text names a file, that file's name as
// the file system's bytes (not data text).
class KVImportFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    KVImportFailure(const std::string& text, std::string file)
        : std::runtime_error(text), m_file(std::move(file)) {}
    const std::string& file() const { return m_file; }

private:
    std::string m_file;
};

// Reports text, then the failure's own text; a file the failure names is recorded in the
// collector, so that the message shows it as the file system names it.
inline void KVReportFailure(KVError* error, const char* text, const std::exception& e) {
    if (!error) return;
    if (const auto* f = dynamic_cast<const KVImportFailure*>(&e))
        error->nameFile(f->file().c_str());
    error->error(text, e);
}
