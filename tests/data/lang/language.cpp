// A language library as the message-table loader expects one: extern "C" tables named by
// class, "_sArrayError_" and the code, and the engine's texts as gIndText_<code>.
#include "data/KVErrMsg.h"

#ifdef KV_LANG_FR
extern "C" const _KVErrMsg KVFileError_sArrayError_FR[] = {
    {4, "Ce fichier n'a pas pu etre ouvert en lecture :\n%s."},
    {11, "Impossible de copier %s vers %s."},
    {-1, nullptr},
};

// A class the data library does not know, registered by the test itself.
extern "C" const _KVErrMsg KVPlugInReporter_sArrayError_FR[] = {
    {1, "Erreur du greffon."},
    {-1, nullptr},
};

// No end entry: must be refused.
extern "C" const _KVErrMsg KVDataBase_sArrayError_FR[] = {
    {1, "mauvais format"},
    {2, "erreur de lecture"},
};

// One table for each other class whose messages a language may replace.
#define KV_FR_TABLE(name)                                                                          \
    extern "C" const _KVErrMsg name##_sArrayError_FR[] = {{1000, "FR " #name}, {-1, nullptr}};
KV_FR_TABLE(KVIndMotor)
KV_FR_TABLE(KVIndTree)
KV_FR_TABLE(KVDBRecord)
KV_FR_TABLE(_KVIndAttributeData)
KV_FR_TABLE(KVDBConversion)
KV_FR_TABLE(KVSpssDatabase)
KV_FR_TABLE(KVSasDatabase)
KV_FR_TABLE(KVTextDatabase)
KV_FR_TABLE(KVDBImport)

// Too short for the 51 texts: must be refused.
extern "C" const char* const gIndText_FR[3] = {"Profondeur : ", "Objet : ", "Nombre : "};
#endif

#ifdef KV_LANG_DE
#define T(n) "DE" #n
extern "C" const char* const gIndText_DE[51] = {
    "Knotentiefe: ",
    T(1),
    T(2),
    T(3),
    T(4),
    T(5),
    T(6),
    T(7),
    T(8),
    T(9),
    T(10),
    T(11),
    T(12),
    T(13),
    T(14),
    T(15),
    T(16),
    T(17),
    T(18),
    T(19),
    T(20),
    T(21),
    T(22),
    T(23),
    T(24),
    T(25),
    T(26),
    T(27),
    T(28),
    T(29),
    T(30),
    T(31),
    T(32),
    T(33),
    T(34),
    T(35),
    T(36),
    T(37),
    T(38),
    T(39),
    T(40),
    T(41),
    T(42),
    T(43),
    T(44),
    T(45),
    T(46),
    "1 Tag %H:%M:%S",
    "%#d Tage %H:%M:%S",
    "%H:%M:%S",
    T(50),
};
#endif
