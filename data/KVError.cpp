/*
 * Collects messages in m_messages and marks the first error by its position in m_first. The error
 * overloads build their text and pass it through append, which sets the mark; warning adds to the
 * list directly and so never does.
 */
#include "data/KVError.h"

#include <cstring>

#include "util/cstr.h"

KVError::KVError() : m_messages(16, 16) {}
KVError::KVError(const KVError& other)
    : m_messages(other.m_messages), m_fileNames(other.m_fileNames), m_first(other.m_first) {}

KVError& KVError::operator=(const KVError& other) {
    if (this != &other) {
        m_messages = other.m_messages;
        m_fileNames = other.m_fileNames;
        m_first = other.m_first;
    }
    return *this;
}

KVError::~KVError() = default;

void KVError::append(const char* text) {
    m_messages.add(text ? text : "");
    // The position counts earlier warnings too: after two of them the first error is marked 3.
    if (m_first == 0) m_first = static_cast<int>(m_messages.getCount());
}

void KVError::error(const char* text) {
    append(text);
}

void KVError::error(const char* text, int code) {
    cstr s(text ? text : "");
    s << " (" << code << ")";
    append(s.c());
}

void KVError::error(const char* text, const std::exception& e) {
    cstr s(text ? text : "");
    const char* what = e.what();
    if (what && *what) s << "\r\n" << what;
    append(s.c());
}

void KVError::error(const char* text, const std::exception& e, const char* file, int line) {
    cstr s(text ? text : "");
    const char* what = e.what();
    // Without an exception message the file and line are left out as well.
    if (what && *what) s << "\r\n" << what << "\r\n" << (file ? file : "") << " (" << line << ")";
    append(s.c());
}

void KVError::warning(const char* text) {
    if (m_messages.find(text ? text : "") < 0) m_messages.add(text ? text : "");
}

const char* KVError::getFatalMessage() const {
    // setFatal accepts any index, so the range is checked here.
    if (m_first < 1 || m_first > m_messages.getCount()) return "";
    return m_messages[m_first - 1];
}

int KVError::hasError() const {
    // A warning alone is enough for 1, while isFatal stays 0.
    return (m_messages.getCount() > 0 || m_first != 0) ? 1 : 0;
}

void KVError::nameFile(const char* path) {
    if (!path || !*path) return;
    for (int32_t i = 0; i < m_fileNames.getCount(); ++i)
        if (std::strcmp(m_fileNames[i], path) == 0) return;
    m_fileNames.add(path);
}

void KVError::clear() {
    m_messages.clear();
    m_fileNames.clear();
    // A mark left standing would keep append from marking the next error.
    m_first = 0;
}
