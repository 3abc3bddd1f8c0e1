#pragma once

#include <cstdint>

// Kind of an import source; indexes the program's table of import settings.
enum EImportType : int32_t {
    kImportAccess = 0,
    kImportExcel3 = 1,
    kImportExcel5 = 2,
    kImportText = 3,
    kImportFixedText = 4,
    kImportDBase3 = 5,
    kImportDBase4 = 6,
    kImportDBase5 = 7,
    kImportLotusWKS = 8,
    kImportLotusWK1 = 9,
    kImportLotusWK3 = 10,
    kImportLotusWK4 = 11,
    kImportFoxPro20 = 12,
    kImportFoxPro25 = 13,
    kImportFoxPro26 = 14,
    kImportFoxPro30 = 15,
    kImportFoxPro30DBC = 16,
    kImportParadox3 = 17,
    kImportParadox4 = 18,
    kImportParadox5 = 19,
    kImportBtrieve = 20,
    kImportODBC = 21,
    kImportSPSS = 22,
    kImportSASWin = 23,
    kImportSASTransport = 24,
};

inline bool KVValidImportType(int32_t type) {
    return type >= kImportAccess && type <= kImportSASTransport;
}

// What kind of source is read and how the database engine addresses it. A plain record:
// the connect prefix points to a constant text of the program and is never owned.
struct CImportSettings {
    EImportType type;
    uint32_t filterStringId; // filter of the file-open dialog; 0 when no file is chosen
    const char* connectPrefix;
    int32_t flags;

    enum : int32_t {
        kSourceIsFolder = 1,
        kReplaceDot = 2,
        kRemoveExt = 4,
        kUseSchemaIni = 8,
        kNoTable = 16,
    };
    // The masked bit itself, not 1.
    int ReplaceDot() const { return flags & kReplaceDot; }
    int RemoveExt() const { return flags & kRemoveExt; }
    int UseSchemaIni() const { return flags & kUseSchemaIni; }
    int NoTable() const { return flags & kNoTable; }
};
