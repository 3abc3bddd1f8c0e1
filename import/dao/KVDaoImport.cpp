/*
 * Carries out an import against a data base object that KVDaoDatabase::Create picks for the
 * settings' type. The usual path is openFile, getTables, openTable, then readAttributes or
 * UpdateSymbolicValues, and these last two fail when no table is open. The data base is owned here
 * while tableDef works through a plain pointer to it, so the table is closed first wherever the
 * data base is closed, reopened or replaced. The operations that answer with a status run inside
 * guarded, which also handles a kind that has no data base object.
 */
#include "import/dao/KVDaoImport.h"

#include <cstring>
#include <string>
#include <unordered_set>

#include "data/KVError.h"
#include "import/KVValueIndex.h"

namespace {

// SourceName indexes this with the EImportType value itself, so the entries must stay in the order
// of that enumeration.
const char* const kSourceNames[] = {
    "Microsoft Access",
    "Microsoft Excel 2.0-4.0",
    "Microsoft Excel 5.0-7.0",
    "Text (delimited)",
    "Text (fixed length)",
    "DBase III",
    "DBase IV",
    "DBase 5",
    "Lotus WKS",
    "Lotus WK1",
    "Lotus WK3",
    "Lotus WK4",
    "FoxPro2.0",
    "FoxPro 2.5",
    "FoxPro 2.6",
    "FoxPro 3.0 (*.dbf)",
    "FoxPro 3.0 (*.dbc)",
    "Paradox 3",
    "Paradox 4",
    "Paradox 5",
    "Btrieve",
    "ODBC source",
    "SPSS Files",
    "SAS Windows Files",
    "SAS Transport Files",
};

} // namespace

// Members are initialized in the order the class declares them: database must stay declared before
// tableDef, whose initializer takes its pointer.
KVDaoImport::KVDaoImport(const CImportSettings& settings, KVError* error)
    : KVDBImport(settings, error),
      database(KVDaoDatabase::Create(settings.type, settings.connectPrefix)),
      tableDef(database.get()) {}

KVDaoImport::~KVDaoImport() {
    tableDef.Close();
    if (database) database->Close();
}

void KVDaoImport::setImportDatabase(std::unique_ptr<KVDaoDatabase> other) {
    tableDef.Close();
    if (database) database->Close();
    // This destroys the old data base, and tableDef points to it until SetDatabase runs, hence the
    // Close calls before it.
    database = std::move(other);
    tableDef.SetDatabase(database.get());
}

const char* KVDaoImport::SourceName(EImportType type) {
    return KVValidImportType(type) ? kSourceNames[type] : "unknown";
}

int32_t KVDaoImport::ObjectType(int32_t fieldType) {
    switch (fieldType) {
    case kDaoBoolean:
    case kDaoByte:
    case kDaoInteger:
    case kDaoLong:
        return 2;
    case kDaoSingle:
    case kDaoDouble:
        return 3;
    case kDaoDate:
        return 6;
    case kDaoText:
        return 0;
    // Currency, memo and binary fields end here, among others.
    default:
        return -1;
    }
}

// With the folder flag "C:\data\sales.wks" gives "C:/data/" and a bare "sales.wks" gives "./"; a
// null path counts as empty. Without the flag the path is returned with its backslashes untouched.
std::string KVDaoImport::DatabaseName(const char* path, int32_t flags) {
    std::string p(path ? path : "");
    if (!(flags & CImportSettings::kSourceIsFolder)) return p;
    for (char& c : p)
        if (c == '\\') c = '/';
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
}

template <class F> int KVDaoImport::guarded(F&& operation) {
    return Guarded([&] {
        // Tested inside the Guarded call, so that a missing data base is reported the same way as
        // a failure of the operation.
        if (!database)
            throw KVDaoException(std::string("Sources of the kind ") + SourceName(setting.type) +
                                 " cannot be read on this system.");
        operation();
        return 0;
    });
}

int KVDaoImport::openFile(const char* path) {
    setOldDatabasePath(path);
    return guarded([&] {
        tableDef.Close();
        database->Open(DatabaseName(path, setting.flags));
    });
}

int KVDaoImport::closeDB() {
    return guarded([&] {
        tableDef.Close();
        database->Close();
    });
}

int KVDaoImport::getTables(KVStrList& names) {
    names.clear();
    return guarded([&] {
        // A table is listed only when all three masked bits are clear: attributes of 2 drop it,
        // attributes of 4 keep it.
        for (const KVDaoTableInfo& t : database->GetTableDefs())
            if ((static_cast<uint32_t>(t.attributes) & 0x80000003u) == 0) names.add(t.name.c_str());
    });
}

int KVDaoImport::openTable(const char* name) {
    return guarded([&] { tableDef.Open(name ? name : ""); });
}

int KVDaoImport::closeTable() {
    return guarded([&] { tableDef.Close(); });
}

int KVDaoImport::readAttributes() {
    return guarded([&] {
        if (!tableDef.IsOpen()) throw KVDaoException("No table is open.");
        beginAttributes();
        for (int k = 0; k < tableDef.GetFieldCount(); ++k) {
            const KVDaoFieldInfo& f = tableDef.GetFieldInfo(k);
            // A field that cannot be imported is still passed on, with type -1.
            addAttribute(f.name.c_str(), ObjectType(f.type));
        }
    });
}

void KVDaoImport::GatherDistinct(KVDaoDatabase& database, const std::string& table,
                                 const std::string& column, KVStrList& names, KVStrList* labels) {
    std::unique_ptr<KVDaoRecordset> rows =
        database.OpenRecordset({KVDaoQuery::kDistinct, table, {column}});
    ListDistinct(*rows, names, labels);
}

void KVDaoImport::ListDistinct(KVDaoRecordset& rows, KVStrList& names, KVStrList* labels) {
    // The engine's distinct values as they come: no case folding of our own. Two values
    // with one text (a number and its text) are listed once.
    std::unordered_set<std::string> seen;
    cstr text;
    for (; !rows.IsEOF(); rows.MoveNext()) {
        VariantToText(text, rows.GetFieldValue(0), "");
        if (!*text || !seen.insert(text.c()).second) continue;
        names.add(text);
        if (labels) labels->add(text);
    }
}

int KVDaoImport::UpdateSymbolicValues(cstr name) {
    // The values are added in place through this reference, so the list keeps the order in which
    // the engine returns them.
    KVStrList& list = beginOrderValues(name);
    return guarded([&] {
        if (!tableDef.IsOpen()) throw KVDaoException("No table is open.");
        GatherDistinct(*database, tableDef.GetName(), std::string(name), list);
    });
}
