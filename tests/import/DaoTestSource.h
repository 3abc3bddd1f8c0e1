/*
 * Runs one import from source to data file for a test. The constructor builds the importer, open()
 * reads a table's attributes, and convert() then makes the conversion if there is none yet and
 * writes the target. Importer and conversion report into the one error object, whose messages
 * messages() joins into text. open() must succeed before find(), setType() or convert() have
 * attributes to work on.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/KVError.h"
#include "import/KVDaoConversion.h"
#include "import/KVDaoImport.h"
#include "import/KVImportFactory.h"

// Progress answers as a list: each call takes the next answer (1 once they run out).
struct DaoAnswers {
    std::vector<int> answers;
    std::vector<int> seen;
    static int call(int percent, void* user) {
        auto* a = static_cast<DaoAnswers*>(user);
        a->seen.push_back(percent);
        // seen already holds this call, so its size is the call's number: with answers {1, 0}, the
        // second call returns answers[1] = 0 and the third returns 1.
        if (a->seen.size() <= a->answers.size()) return a->answers[a->seen.size() - 1];
        return 1;
    }
};

// One import through the data-access layer, as the program's wizard drives it.
struct DaoRun {
    // Declared first so that it is destroyed after the importer and the conversion, which are
    // given its address.
    KVError error;
    std::unique_ptr<KVDaoImport> importer;
    std::unique_ptr<KVDBConversion> conversion;
    DaoAnswers answers;

    DaoRun(EImportType type, const char* prefix, int32_t flags) {
        CImportSettings s{type, 0, prefix, flags};
        importer.reset(dynamic_cast<KVDaoImport*>(KVCreateDBImport(s, &error)));
        EXPECT_TRUE(importer);
    }
    int open(const std::string& source, const std::string& table) {
        if (int r = importer->openFile(source.c_str())) return r;
        if (int r = importer->openTable(table.c_str())) return r;
        return importer->readAttributes();
    }
    void setType(int32_t object, int32_t type) {
        T_KVList<int32_t> list;
        list.push(object);
        importer->setType(list, type);
    }
    int32_t find(const char* name) const {
        for (int32_t i = 0; i < importer->getAttCount(); ++i)
            if (std::string(importer->getAttName(i)) == name) return i;
        return -1;
    }
    void makeConversion() {
        conversion.reset(KVCreateDBConversion(importer.get(), DaoAnswers::call, &answers, &error));
        EXPECT_TRUE(conversion);
    }
    int convert(const std::string& target) {
        // A conversion the test made beforehand is kept.
        if (!conversion) makeConversion();
        if (int r = conversion->CompleteAttributeArray()) return r;
        return conversion->CreateDataFile(target.c_str());
    }
    std::string messages() const {
        std::string out;
        for (int32_t k = 0; k < error.getMessages().getCount(); ++k)
            out += std::string(error.getMessages()[k]) + "\n";
        return out;
    }
};
