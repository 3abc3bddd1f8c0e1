/*
 * Holds what the import sources share: the object dictionary, the user's choices and the paths. A
 * derived reader fills the dictionary through beginAttributes and addAttribute; setInclude and
 * setType then change objects by index, and removeExclude drops those left out. Include flags,
 * names and types are separate lists joined only by index, and so are orderNames and orderValues.
 * Guarded lets a derived class report exceptions as codes.
 */
#include "import/KVDBImport.h"

#include <unistd.h>

#include <exception>
#include <string>
#include <vector>

#include "data/KVError.h"
#include "data/KVMessageTables.h"
#include "import/KVImportFailure.h"

namespace {

// The codes are those of the class enum, kAborted to kNoMemory; Guarded takes its text from entry
// 2.
const _KVErrMsg s_importErrors[] = {
    {1, "Data import has been aborted."},
    {2, "An error has occured while importing data."},
    {3, "The file could not be opened."},
    {4, "Not enough memory to perform data import."},
    {-1, nullptr},
};

// The absolute form of a path: joined to the current folder, and the "." and ".." components
// resolved by name ('\' is a character of a name).
std::string fullPath(const char* path) {
    // A null or empty path gives the current folder itself. With /home/u as the current folder,
    // "../a//b/./c" becomes /home/u/../a//b/./c and then /home/a/b/c.
    std::string p(path ? path : "");
    if (p.empty() || p[0] != '/') {
        std::string cwd;
        std::vector<char> buf(4096);
        // When the folder cannot be had, cwd stays empty and a relative path is taken from the
        // root.
        if (::getcwd(buf.data(), buf.size())) cwd = buf.data();
        p = cwd + "/" + p;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string part = p.substr(i, j - i);
        if (part == "..") {
            // A ".." with nothing before it is dropped, so the path never climbs above the root.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

} // namespace

const _KVErrMsg* KVDBImport::_sArrayError = s_importErrors;
static KVMessageTableRegistrar s_registerImport("KVDBImport", &KVDBImport::_sArrayError);

KVDBImport::KVDBImport(const CImportSettings& settings, KVError* error)
    : KVFailer(error), setting(settings) {}

// A placeholder importer has no source kind of its own: it passes as a source of no table.
KVDBImport::KVDBImport(KVError* error)
    : KVFailer(error), setting{kImportText, 0, "", CImportSettings::kNoTable} {}

KVDBImport::KVDBImport(const KVDBImport& other) = default;
KVDBImport& KVDBImport::operator=(const KVDBImport& other) = default;
KVDBImport::~KVDBImport() = default;

// A source without tables need not override these three; they answer kError and leave no message.
int KVDBImport::openTable(const char*) {
    return 2;
}
int KVDBImport::closeTable() {
    return 2;
}
int KVDBImport::getTables(KVStrList&) {
    return 2;
}
int KVDBImport::UpdateSymbolicValues(cstr) {
    return 0;
}

void KVDBImport::setNewDataFilePath(const char* path) {
    newDataFilePath = fullPath(path).c_str();
}

void KVDBImport::setInclude(int32_t i, int include) {
    if (i >= 0 && i < includeFlags.getCount()) includeFlags[i] = include ? 1 : 0;
}

// Indices outside the dictionary are skipped and the answer is still 0; the type is stored
// unchecked.
int KVDBImport::setType(const T_KVList<int32_t>& objects, int32_t type) {
    for (int32_t k = 0; k < objects.getCount(); ++k) {
        int32_t i = objects[k];
        if (i >= 0 && i < attributeArray.types.getCount()) attributeArray.types[i] = type;
    }
    return 0;
}

void KVDBImport::clearAttributes() {
    attributeArray.names.clear();
    attributeArray.labels.clear();
    attributeArray.types.clear();
    attributeArray.valueNames.clear();
    attributeArray.valueLabels.clear();
    attributeArray.ranges.clear();
}

void KVDBImport::removeExclude() {
    KVStrList& names = attributeArray.names;
    T_KVList<int32_t>& types = attributeArray.types;
    // From the last to the first, because each removal shifts the later entries down: flags 1, 0,
    // 0 over A, B, C remove C, then B, and leave A. The flags themselves are not shortened, so
    // after a removal they no longer match the names by index.
    for (int32_t i = includeFlags.getCount() - 1; i >= 0; --i) {
        if (includeFlags[i]) continue;
        // A flag beyond the names (flags left from an earlier read) has nothing to remove.
        if (i < names.getCount()) names.removeIndex(i);
        if (i < types.getCount()) types.removeIndex(i);
    }
}

void KVDBImport::beginAttributes() {
    clearAttributes();
}

void KVDBImport::addAttribute(const char* name, int32_t type) {
    includeFlags.push(1);
    attributeArray.names.add(name);
    attributeArray.types.push(type);
}

// Entry k of orderNames belongs to entry k of orderValues; the second test guards against a name
// without a list. The list stays owned by the importer.
KVStrList* KVDBImport::getOrderValues(const char* name) {
    int32_t k = orderNames.find(name);
    return k >= 0 && k < orderValues.getCount() ? orderValues[k] : nullptr;
}

void KVDBImport::removeOrderValues(const char* name) {
    const int32_t k = orderNames.find(name);
    if (k < 0 || k >= orderValues.getCount()) return;
    orderNames.removeIndex(k);
    delete orderValues[k];
    orderValues.removeIndex(k);
}

KVStrList& KVDBImport::beginOrderValues(const char* name) {
    int32_t k = orderNames.find(name);
    if (k >= 0 && k < orderValues.getCount()) {
        // The same list object is emptied and reused, so a pointer obtained earlier from
        // getOrderValues sees the new values.
        orderValues[k]->clear();
        return *orderValues[k];
    }
    orderNames.add(name);
    auto* values = new KVStrList;
    orderValues.add(values);
    return *values;
}

// The operation's own code passes through unchanged. Only exceptions derived from std::exception
// are caught; others go on to the caller.
int KVDBImport::Guarded(const std::function<int()>& operation) {
    try {
        return operation();
    } catch (const std::exception& e) {
        KVReportFailure(m_error, getErrorMessage(kError), e);
        return kError;
    }
}
