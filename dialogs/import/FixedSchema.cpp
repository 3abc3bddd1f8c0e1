/*
 * Reads, checks and writes the schema.ini section of a fixed-width text file, where each column is
 * one numbered key holding name, type and width. Type names are translated on the way in by
 * TypeName and on the way out by DriverType. Check is meant to run before Write, which stores the
 * layout without testing it.
 */
#include "dialogs/import/FixedSchema.h"

#include <QRegularExpression>

#include "dialogs/import/DelimitedSchema.h"
#include "dialogs/import/ImportIds.h"
#include "platform/CProfileFile.h"

namespace FixedSchema {

// Any name other than the two tested here is written as Char, so an unknown type is kept as text.
QString DriverType(const QString& typeName) {
    if (typeName == "Numeric") return QStringLiteral("Float");
    if (typeName == "Date/Time") return QStringLiteral("DateTime");
    return QStringLiteral("Char");
}

// Several driver types share one name, so a column read as Integer shows as Numeric and is written
// back as Float.
QString TypeName(const QString& driverType) {
    const QString t = driverType.toLower();
    if (t == "float" || t == "integer" || t == "short") return QStringLiteral("Numeric");
    if (t == "date" || t == "datetime") return QStringLiteral("Date/Time");
    return QStringLiteral("Text");
}

// A line such as "Price Float Width 10" splits into four pieces, of which the first, second and
// fourth are used; the third is not looked at. Reading ends at the first gap, so with Col1 and
// Col3 but no Col2 only one column is returned.
std::vector<FixedColumn> ReadColumns(const CProfileFile& schema, const QString& section) {
    static const QRegularExpression blanks(QStringLiteral("[ \t]+"));
    std::vector<FixedColumn> columns;
    for (int n = 1;; ++n) {
        bool found = false;
        const QString value =
            schema.Value(section, QStringLiteral("Col") + QString::number(n), &found).left(4095);
        if (!found || value == "-") break;
        const QStringList pieces = value.trimmed().split(blanks, Qt::SkipEmptyParts);
        if (pieces.size() < 4) break;
        bool ok = false;
        const int width = pieces[3].toInt(&ok);
        // toInt accepts a leading plus sign, so it is tested separately.
        if (!ok || width <= 0 || pieces[3].startsWith('+')) break;
        columns.push_back({pieces[0], pieces[3], TypeName(pieces[1])});
    }
    return columns;
}

void Read(const CProfileFile& schema, const QString& section, FixedLayout* l) {
    bool found = false;
    const QString header = schema.Value(section, QStringLiteral("ColNameHeader"), &found);
    // A missing key counts as True, while a present one must read exactly "True"; taking five
    // characters keeps longer words from matching.
    l->namesOnFirstLine = !found || header.left(5) == "True";
    const QString scan = schema.Value(section, QStringLiteral("MaxScanRows"), &found);
    l->scannedLines = found ? scan.left(12) : QStringLiteral("16");
    const QString charset = schema.Value(section, QStringLiteral("CharacterSet"), &found);
    l->charset = found ? charset.left(4) : QStringLiteral("ANSI");
    const QString decimal = schema.Value(section, QStringLiteral("DecimalSymbol"), &found);
    l->decimalSymbol = found && decimal.size() == 1 ? decimal : QStringLiteral(".");
    l->columns = ReadColumns(schema, section);
}

bool Write(CProfileFile& schema, const QString& section, const FixedLayout& l) {
    CProfileFile::Batch batch(schema);
    // Old column keys have to go first: if five columns shrink to three, a leftover col4 and col5
    // would be read back as part of the new layout.
    batch.RemoveSection(section);
    batch.SetValue(section, "ColNameHeader", l.namesOnFirstLine ? "True" : "False");
    batch.SetValue(section, "Format", "FixedLength");
    batch.SetValue(section, "MaxScanRows", l.scannedLines);
    batch.SetValue(section, "CharacterSet", l.charset);
    batch.SetValue(section, "DecimalSymbol", l.decimalSymbol);
    for (size_t i = 0; i < l.columns.size(); ++i) {
        const FixedColumn& c = l.columns[i];
        // Keys count from 1 without a gap, as ReadColumns expects.
        batch.SetValue(section, "col" + QString::number(i + 1),
                       c.name + ' ' + DriverType(c.type) + " Width " + c.width);
    }
    return batch.Commit();
}

// At least one column is required, and the line count follows the same rules as for delimited
// files.
unsigned Check(const FixedLayout& l) {
    if (l.columns.empty()) return ImportIds::NoColumns;
    int lines = 0;
    if (!DelimitedSchema::ScannedLines(l.scannedLines, &lines)) return ImportIds::BadScanRows;
    for (const FixedColumn& c : l.columns) {
        // Blanks separate the pieces of a column's line, so a name like "Unit Price" would shift
        // type and width by one place when read back.
        if (c.name.isEmpty() || c.name.contains(' ') || c.name.contains('\t') ||
            c.name.contains('\r') || c.name.contains('\n'))
            return ImportIds::BadColumnName;
        bool ok = false;
        const int width = c.width.toInt(&ok);
        if (!ok || width <= 0 || width > 32767) return ImportIds::BadWidth;
    }
    return 0;
}
} // namespace FixedSchema
