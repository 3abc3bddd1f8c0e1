#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/KVError.h"
#include "import/KVDBConversion.h"
#include "import/KVDBImport.h"
#include "import/KVImportFactory.h"

// The data file's unknown real, compared bit for bit.
inline bool isUnknownReal(double d) {
    double u = KVDBConversion::unknownReal();
    return std::memcmp(&d, &u, 8) == 0;
}

// Progress answers as a list: each call takes the next answer (1 once they run out).
struct Answers {
    std::vector<int> answers;
    std::vector<int> seen;
    static int call(int percent, void* user) {
        auto* a = static_cast<Answers*>(user);
        a->seen.push_back(percent);
        if (a->seen.size() <= a->answers.size()) return a->answers[a->seen.size() - 1];
        return 1;
    }
};

// One import as the program's wizard drives it: the importer, then its conversion.
template <class Import> struct ConversionRun {
    KVError error;
    std::unique_ptr<Import> importer;
    std::unique_ptr<KVDBConversion> conversion;
    Answers answers;

    virtual ~ConversionRun() = default;
    void setType(int32_t object, int32_t type) {
        T_KVList<int32_t> list;
        list.push(object);
        importer->setType(list, type);
    }
    virtual void makeConversion() {
        conversion.reset(KVCreateDBConversion(importer.get(), Answers::call, &answers, &error));
    }
    int convert(const std::string& target) {
        if (!conversion) makeConversion();
        if (int r = conversion->CompleteAttributeArray()) return r;
        return conversion->CreateDataFile(target.c_str());
    }
};
