// A result of the project: a named report kept as rich text, with its record in the project
// file's results section. The rules report derives from it and generates the text.
#pragma once

#include <cstdint>

#include "data/KVFailer.h"
#include "util/cstr.h"

class KVBinStream;

class KVReport : public KVFailer {
public:
    enum Code {
        kCannotCreate = 1,
        kInvalidFormat = 2,
        kNewerFormat = 3,
    };
    // The version word written; its second byte is the record's format version.
    static constexpr int32_t kRecordVersion = 0x100;
    // The highest version word read: format version 1 with any first byte.
    static constexpr uint32_t kHighestVersion = 0x1FF;

    explicit KVReport(KVError* error);
    KVReport(KVError* error, int32_t kind, const char* name);
    ~KVReport() override;

    const _KVErrMsg* getArrayErrors() const override { return _sArrayError; }
    static void setArrayErrors(const _KVErrMsg* table) { _sArrayError = table; }
    static const _KVErrMsg* _sArrayError;
    static const _KVErrMsg kDefaultMessages[];

    // Builds the text; a plain report cannot (message 1, answers 1).
    virtual int generate();
    // The result record: version word, name, kind, text. Writing adds no message.
    virtual int write(KVBinStream& out) const;
    virtual int read(KVBinStream& in);

    // A plain report with the same collector, kind, name and text; the caller owns it.
    KVReport* clone() const;

    int32_t getKind() const { return m_kind; }
    const char* getName() const { return m_name.c(); }
    void setName(const char* name) { m_name = name ? name : ""; }
    const cstr& getText() const { return m_text; }
    void setText(const char* text) { m_text = text ? text : ""; }

protected:
    int32_t m_kind = 0;
    cstr m_name;
    cstr m_text;
};
