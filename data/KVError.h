#pragma once

#include <exception>

#include "util/KVStrList.h"

// The error collector of a project: messages in the order reported; the first error
// since the last clear() is marked (1-based index, 0 when none).
class KVError {
public:
    KVError();
    KVError(const KVError& other);
    KVError& operator=(const KVError& other);
    ~KVError();

    void error(const char* text);
    // The text followed by " (code)".
    void error(const char* text, int code);
    // The text, then "\r\n" and the exception's message when it has one.
    void error(const char* text, const std::exception& e);
    // As above; a non-empty exception message is followed by "\r\n", file and " (line)".
    void error(const char* text, const std::exception& e, const char* file, int line);
    // Appends the text unless an equal one (ignoring case) is already there; never marks.
    void warning(const char* text);

    void setFatal(int index) { m_first = index; }
    int getFatal() const { return m_first; }
    int isFatal() const { return m_first != 0 ? 1 : 0; }
    const char* getFatalMessage() const;
    int hasError() const;
    const KVStrList& getMessages() const { return m_messages; }
    KVStrList& getMessages() { return m_messages; }
    // A file name that messages here hold: the file system's bytes, which are not data text,
    // so that whoever shows the messages can show that name as the file system names it.
    void nameFile(const char* path);
    const KVStrList& getFileNames() const { return m_fileNames; }
    void clear(); // the messages and the file names they held

private:
    void append(const char* text);

    KVStrList m_messages;
    KVStrList m_fileNames;
    int m_first = 0;
};
