#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "import/dao/KVDaoConversion.h"
#include "import/dao/KVDaoFixedText.h"

// Converts a fixed-width text file as the data-access conversion does, value for value, but
// reads the file in windows of whole lines that the threads split a range each: the first
// pass gathers every object's range and distinct values and counts the records in one
// reading, the second writes the records at their places. What the ranges found is merged
// in the file's order, so the data file is the same on any number of threads.
class KVFixedTextConversion : public KVDaoConversion {
public:
    KVFixedTextConversion(KVDaoImport* importer, KVProgressCallback progress, void* user,
                          KVError* error);
    ~KVFixedTextConversion() override;

    int CompleteAttributeArray() override;
    int ImportData(const char* path) override;
    // Threads the passes use; 0 (the default) for the engine's count.
    void setThreadCount(int threads) { threadCount = threads; }

    struct Gathered; // what the first pass found, per object

protected:
    void range(int32_t i, KVDaoVariant& lowest, KVDaoVariant& highest) override;
    void distinct(int32_t i, KVStrList& names, KVStrList* labels) override;

private:
    // The table's layout and file, and where its records start; false when the data base is
    // not a fixed-width folder (another backend put in its place).
    bool openLayout();
    int scanLines();
    int writeLines(const char* path);
    // The column of the table's layout that an object (or the weight) reads.
    size_t columnOf(const char* name) const;
    int64_t recordsStart(int fd) const;
    // The file's read failure and its too-long line, said the same way by both passes.
    [[noreturn]] void cannotRead() const;
    [[noreturn]] void lineTooLong() const;

    KVDaoFixedTextDatabase* fixed = nullptr;
    KVDaoFixedTextDatabase::Layout layout;
    int threadCount = 0;
    std::vector<Gathered> gathered; // by object, from the first object the pass completed
    int32_t firstGathered = 0;
    int32_t caseCount = 0;
    bool counted = false;
    struct stat stamp {}; // the file as the first pass read it
};
