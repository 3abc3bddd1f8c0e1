#pragma once
// The columns of a fixed-width text file and its schema.ini section.
#include <QString>
#include <vector>

class CProfileFile;

struct FixedColumn {
    QString name, width, type; // type: "Text", "Numeric" or "Date/Time"
    bool operator==(const FixedColumn&) const = default;
};

struct FixedLayout {
    bool namesOnFirstLine = true;
    QString scannedLines = QStringLiteral("16");
    QString charset = QStringLiteral("ANSI");
    QString decimalSymbol = QStringLiteral(".");
    std::vector<FixedColumn> columns;
};

namespace FixedSchema {
// The schema.ini type of a column type name, and the name shown for a driver's type.
QString DriverType(const QString& typeName);
QString TypeName(const QString& driverType);
// The columns "Col1", "Col2", ... up to the first one missing or not understood.
std::vector<FixedColumn> ReadColumns(const CProfileFile& schema, const QString& section);
void Read(const CProfileFile& schema, const QString& section, FixedLayout* layout);
// Replaces the whole section, in one replacement of the file.
bool Write(CProfileFile& schema, const QString& section, const FixedLayout& layout);
// 0 when the layout can be written, else the message id.
unsigned Check(const FixedLayout& layout);
} // namespace FixedSchema
