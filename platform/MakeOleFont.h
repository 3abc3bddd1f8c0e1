#pragma once
#include <QString>

struct KVLogFont;
class QFont;

// The font description a data grid is given, made from a platform font record.
struct COleFontDesc {
    QString faceName;
    int size = 0; // points: the record's height divided by -10, toward zero
    int weight = 0;
    int charSet = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

COleFontDesc MakeOleFontDesc(const KVLogFont& font);
// The grid's font; a size of 0 keeps the default size.
void MakeOleFont(QFont* result, const KVLogFont* font);
