#pragma once

#include <cstdint>
#include <functional>

#include "data/KVAttributeArray.h"
#include "data/KVFailer.h"
#include "import/CImportSettings.h"
#include "util/KVStrList.h"
#include "util/T_KVList.h"
#include "util/T_KVPtrList.h"
#include "util/cstr.h"

// The reader of one import source: the object dictionary read from it, the user's choices
// (objects to import, value orders, frequency weight, object to analyze) and the paths.
// Each source kind derives from it; the conversion takes its dictionary.
class KVDBImport : public KVFailer {
public:
    enum { kAborted = 1, kError = 2, kOpenFailed = 3, kNoMemory = 4 };

    KVDBImport(const CImportSettings& settings, KVError* error);
    explicit KVDBImport(KVError* error);
    KVDBImport(const KVDBImport& other);
    KVDBImport& operator=(const KVDBImport& other);
    ~KVDBImport() override;

    const _KVErrMsg* getArrayErrors() const override { return _sArrayError; }
    static void setArrayErrors(const _KVErrMsg* table) { _sArrayError = table; }
    static const _KVErrMsg* _sArrayError;

    // Replaces the dictionary with the source's columns, appending include flag 1 for each to
    // the flags already there (the first flags of a second read are the earlier read's).
    virtual int readAttributes() = 0;
    virtual int openFile(const char* path) = 0;
    virtual int closeDB() = 0;
    virtual int openTable(const char* name);
    virtual int closeTable();
    virtual int getTables(KVStrList& names);
    // Whether the names getTables gives are file names (the file system's bytes), not data text.
    virtual bool tableNamesAreFileNames() const { return false; }
    // Gathers the distinct values of one object into its entry of orderValues.
    virtual int UpdateSymbolicValues(cstr name);

    const char* getNewDataFilePath() const { return newDataFilePath; }
    // Keeps the full form: a relative path is joined to the current folder.
    void setNewDataFilePath(const char* path);
    const char* getOldDatabasePath() const { return oldDatabasePath; }
    void setOldDatabasePath(const char* path) { oldDatabasePath = path ? path : ""; }
    KVAttributeArray* getAttributeArray() { return &attributeArray; }
    int32_t getAttCount() const { return attributeArray.names.getCount(); }
    const char* getAttName(int32_t i) const { return attributeArray.names[i]; }
    int32_t getAttType(int32_t i) const { return attributeArray.types[i]; }
    CImportSettings& getSetting() { return setting; }
    EImportType getDBType() const { return setting.type; }
    void setFrequency(int32_t i) { frequency = i; }
    int32_t getFrequency() const { return frequency; }
    void setConcept(const char* name) { conceptName = name ? name : ""; }
    const char* getConcept() const { return conceptName; }

    void setInclude(int32_t i, int include);
    int isIncluded(int32_t i) const { return includeFlags[i] ? 1 : 0; }
    int32_t getIncludeCount() const { return includeFlags.getCount(); }
    int setType(const T_KVList<int32_t>& objects, int32_t type);
    void clearAttributes();
    void removeExclude();

    const KVStrList& getOrderNames() const { return orderNames; }
    // The user's value order of an object gathered by UpdateSymbolicValues; null when none.
    KVStrList* getOrderValues(const char* name);
    // Forgets the user's value order of an object (nothing when it has none).
    void removeOrderValues(const char* name);

protected:
    // Runs an operation: an exception becomes 2 with its message.
    int Guarded(const std::function<int()>& operation);
    // For readAttributes: empties the dictionary; the include flags stay, and each column read
    // appends its own.
    void beginAttributes();
    void addAttribute(const char* name, int32_t type);
    // The entry of orderValues for name, emptied (a new one when the name is not there yet).
    KVStrList& beginOrderValues(const char* name);

    cstr newDataFilePath;
    cstr oldDatabasePath;
    T_KVList<int32_t> includeFlags;
    CImportSettings setting;
    int32_t frequency = -1;
    cstr conceptName;
    KVAttributeArray attributeArray;
    T_KVDeleteList<KVStrList> orderValues;
    KVStrList orderNames;
};
