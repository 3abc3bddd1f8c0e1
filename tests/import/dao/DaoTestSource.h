/*
 * Adds to the general conversion run what a data-access import needs: building the importer from
 * its settings, opening a source and its table, finding attributes and joining messages. convert()
 * comes from the base and reaches makeConversion() here through the virtual call, so the
 * conversion is checked there too.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../ConversionRun.h"
#include "data/KVError.h"
#include "import/KVImportFactory.h"
#include "import/dao/KVDaoConversion.h"
#include "import/dao/KVDaoImport.h"

// One import through the data-access layer.
struct DaoRun : ConversionRun<KVDaoImport> {
    DaoRun(EImportType type, const char* prefix, int32_t flags) {
        CImportSettings s{type, 0, prefix, flags};
        importer.reset(dynamic_cast<KVDaoImport*>(KVCreateDBImport(s, &error)));
        EXPECT_TRUE(importer);
    }
    int open(const std::string& source, const std::string& table) {
        // The first nonzero code ends the sequence, since each step builds on the one before.
        if (int r = importer->openFile(source.c_str())) return r;
        if (int r = importer->openTable(table.c_str())) return r;
        return importer->readAttributes();
    }
    int32_t find(const char* name) const {
        for (int32_t i = 0; i < importer->getAttCount(); ++i)
            if (std::string(importer->getAttName(i)) == name) return i;
        return -1;
    }
    void makeConversion() override {
        ConversionRun::makeConversion();
        EXPECT_TRUE(conversion);
    }
    std::string messages() const {
        std::string out;
        for (int32_t k = 0; k < error.getMessages().getCount(); ++k)
            out += std::string(error.getMessages()[k]) + "\n";
        return out;
    }
};
