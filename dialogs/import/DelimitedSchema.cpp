/*
 * Moves the layout of a delimited text file between three forms: the page's fields, its section in
 * schema.ini and the reader's parameters. Read and Write serve the file, ToParameters and
 * FromParameters the reader, and both ways in use setSeparator to sort characters into boxes.
 * Check has to pass before ToParameters, which cannot report a bad field. Treating consecutive
 * separators as one travels only with the parameters; schema.ini neither gives nor receives it.
 */
#include "dialogs/import/DelimitedSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <climits>

#include "dialogs/import/ImportIds.h"
#include "import/text/KVTextCharset.h"
#include "platform/CProfileFile.h"
#include "platform/DataText.h"

namespace {
const QString kColNameHeader = QStringLiteral("ColNameHeader");
const QString kFormat = QStringLiteral("Format");
const QString kExtendedFormat = QStringLiteral("ExtendedFormat");
const QString kMaxScanRows = QStringLiteral("MaxScanRows");
const QString kCharacterSet = QStringLiteral("CharacterSet");
const QString kDecimalSymbol = QStringLiteral("DecimalSymbol");
const QString kTextDelimiter = QStringLiteral("TextDelimiter");
const QString kUtf8CodePage = QString::number(kKVUtf8Charset);

// The fallback stands in only for a missing key; a key that is present but empty gives an empty
// string. A negative `longest` leaves the text uncut.
QString value(const CProfileFile& schema, const QString& section, const QString& key,
              const QString& fallback, int longest = -1) {
    bool found = false;
    QString v = schema.Value(section, key, &found);
    if (!found) return fallback;
    return longest >= 0 ? v.left(longest) : v;
}

// Adds to the layout without clearing anything, so a caller can feed it one character after
// another. A repeated character changes nothing.
void setSeparator(DelimitedLayout* l, QChar c) {
    if (c == '\t')
        l->tab = true;
    else if (c == ';')
        l->semicolon = true;
    else if (c == ',')
        l->comma = true;
    else if (c == ' ')
        l->space = true;
    else if (!l->otherSeparators.contains(c)) {
        l->otherSeparators += c;
        l->other = true;
    }
}

bool isLineBreak(const QString& text) {
    return text.contains('\r') || text.contains('\n');
}
} // namespace

// The order matters to Write, which puts the first character into Format: comma and tab together
// give ",\t", so Format names the comma.
QString DelimitedLayout::Separators() const {
    QString s;
    if (comma) s += ',';
    if (tab) s += '\t';
    if (semicolon) s += ';';
    if (space) s += ' ';
    // Characters left in the field count only while its box is ticked.
    if (other) s += otherSeparators;
    return s;
}

namespace DelimitedSchema {
const QString kUtf8 = QStringLiteral("UTF-8");

// For "C:/data/sales.txt" this is "C:/data/schema.ini", so all sources of a folder share one file
// and differ by section.
QString SchemaPath(const QString& sourcePath) {
    return QFileInfo(sourcePath).absoluteDir().filePath(QStringLiteral("schema.ini"));
}

QString SectionName(const QString& sourcePath) {
    // The header holds the file name's own bytes, so any name a folder holds has a section.
    QString name = DataToQString(QFile::encodeName(QFileInfo(sourcePath).fileName()));
    // "sales[1].txt" becomes "sales_1_.txt". Read and Write must both be given this form, or they
    // would look at different sections.
    for (QChar& c : name)
        if (c == '[' || c == ']' || c == '=' || c.unicode() < 0x20 || c.unicode() == 0x7F) c = '_';
    return name;
}

void Read(const CProfileFile& schema, const QString& section, DelimitedLayout* l,
          QString* badDecimal, const QString& defaultCharset) {
    l->namesOnFirstLine = value(schema, section, kColNameHeader, "True", 5) == "True";
    // The file's separators replace the page's: a box the file does not name is cleared.
    l->tab = l->comma = l->semicolon = l->space = l->other = false;
    l->otherSeparators.clear();
    // ExtendedFormat comes first because it can list several separators, while Format names just
    // one and is the fallback.
    const QString extended = value(schema, section, kExtendedFormat, "", 99);
    if (!extended.isEmpty()) {
        for (QChar c : extended)
            setSeparator(l, c);
    } else {
        // Twelve characters are the length of "Delimited(;)": the separator stands at index 10 and
        // the closing bracket at index 11. The two named formats are twelve long as well.
        const QString format = value(schema, section, kFormat, "Delimited(,)", 12);
        if (format == "TabDelimited")
            l->tab = true;
        else if (format == "CSVDelimited")
            l->comma = true;
        else if (format.startsWith("Delimited(") && format.size() >= 12 && format[11] == ')')
            setSeparator(l, format[10]);
    }
    if (l->Separators().isEmpty()) l->comma = true; // FixedLength and unknown formats
    l->scannedLines = value(schema, section, kMaxScanRows, "16", 12);
    // UTF-8 is kept as the code page the text driver knows it by.
    const QString charset = value(schema, section, kCharacterSet, defaultCharset).trimmed();
    if (charset.compare("OEM", Qt::CaseInsensitive) == 0)
        l->charset = "OEM";
    else if (charset == kUtf8CodePage || charset.compare(kUtf8, Qt::CaseInsensitive) == 0)
        l->charset = kUtf8;
    else
        l->charset = "ANSI";
    const QString decimal = value(schema, section, kDecimalSymbol, ".");
    if (decimal == "." || decimal == ",")
        l->decimalSymbol = decimal;
    else if (decimal.size() == 1 && !isLineBreak(decimal) && decimal != " ")
        l->decimalSymbol = decimal; // kept as the file has it
    else {
        l->decimalSymbol = ".";
        // Written only for a symbol that was refused, so the caller has to start with an empty
        // string. For "::" the layout gets "." and the caller gets "::".
        if (badDecimal) *badDecimal = decimal;
    }
    l->textQualifier = value(schema, section, kTextDelimiter, "None");
}

bool Write(CProfileFile& schema, const QString& section, const DelimitedLayout& l) {
    const QString separators = l.Separators();
    // The values are collected in the batch and reach the file at Commit, whose result tells
    // whether the writing worked.
    CProfileFile::Batch batch(schema);
    batch.SetValue(section, kColNameHeader, l.namesOnFirstLine ? "True" : "False");
    batch.SetValue(section, kMaxScanRows, l.scannedLines);
    batch.SetValue(section, kCharacterSet, l.charset == kUtf8 ? kUtf8CodePage : l.charset);
    batch.SetValue(section, kDecimalSymbol, l.decimalSymbol);
    batch.SetValue(section, kTextDelimiter, l.textQualifier);
    batch.SetValue(section, kFormat,
                   separators.startsWith('\t')
                       ? QStringLiteral("TabDelimited")
                       : QStringLiteral("Delimited(") + separators.left(1) + ')');
    batch.SetValue(section, kExtendedFormat, separators);
    return batch.Commit();
}

// Blank text means 16 lines and "0" becomes INT32_MAX, which the reader takes as no limit. "12x",
// "-1", "+5" and a number too large for an int are refused, and `lines` then keeps its old value.
bool ScannedLines(const QString& text, int* lines) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *lines = 16;
        return true;
    }
    const std::string digits = t.toStdString();
    int n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size() || n < 0 || digits[0] == '+')
        return false;
    *lines = n == 0 ? INT32_MAX : n;
    return true;
}

// Reports the first problem found. The later tests look at first characters only, as these are
// what ToParameters passes on.
unsigned Check(const DelimitedLayout& l) {
    if (isLineBreak(l.otherSeparators) || isLineBreak(l.textQualifier) ||
        isLineBreak(l.decimalSymbol))
        return ImportIds::BadText;
    if (!IsDataText(l.otherSeparators) || !IsDataText(l.textQualifier)) return ImportIds::BadText;
    const QString separators = l.Separators();
    if (separators.isEmpty()) return ImportIds::NoSeparators;
    int lines = 0;
    if (!ScannedLines(l.scannedLines, &lines)) return ImportIds::BadScanRows;
    // With a comma as both separator and decimal symbol, "1,5" could be one number or two fields.
    if (l.decimalSymbol.isEmpty() || separators.contains(l.decimalSymbol[0]))
        return ImportIds::DecimalIsSeparator;
    if (l.textQualifier != "None" && !l.textQualifier.isEmpty() &&
        separators.contains(l.textQualifier[0]))
        return ImportIds::QualifierIsSeparator;
    return 0;
}

void ToParameters(const DelimitedLayout& l, DelimitedParameters* out) {
    DelimitedParameters& p = *out;
    QStringToData(l.Separators(), &p.separators);
    // The pointer refers to the string held in the same struct, so that string must not be changed
    // while the parameters are in use.
    p.parameters.separators = p.separators.c_str();
    std::string qualifier, decimal;
    QStringToData(l.textQualifier, &qualifier);
    QStringToData(l.decimalSymbol, &decimal);
    p.parameters.textQualifier = l.textQualifier == "None" || qualifier.empty() ? 0 : qualifier[0];
    p.parameters.decimalSymbol = decimal.empty() ? '.' : decimal[0];
    int lines = 16;
    ScannedLines(l.scannedLines, &lines);
    p.parameters.linesToScan = lines;
    p.parameters.namesInFirstLine = l.namesOnFirstLine ? 1 : 0;
    // The reader's field holds 1 for ANSI, 0 for OEM and the code page number for UTF-8;
    // FromParameters takes any other nonzero value as ANSI.
    p.parameters.ansiCharset = l.charset == "ANSI" ? 1 : l.charset == kUtf8 ? kKVUtf8Charset : 0;
    p.parameters.consecutiveAsOne = l.consecutiveAsOne ? 1 : 0;
}

DelimitedLayout FromParameters(const KVImportParameters& p) {
    DelimitedLayout l;
    if (p.separators)
        for (QChar c : DataToQString(p.separators))
            setSeparator(&l, c);
    // The cast to uchar keeps bytes from 0x80 up from turning negative where char is signed, which
    // would give a different character.
    l.decimalSymbol = QString(QChar(uchar(p.decimalSymbol ? p.decimalSymbol : '.')));
    l.textQualifier =
        p.textQualifier ? QString(QChar(uchar(p.textQualifier))) : QStringLiteral("None");
    l.charset = p.ansiCharset == kKVUtf8Charset ? kUtf8 : p.ansiCharset ? "ANSI" : "OEM";
    l.namesOnFirstLine = p.namesInFirstLine != 0;
    // Turns the reader's "no limit" back into the "0" that ScannedLines understands.
    l.scannedLines = p.linesToScan == INT32_MAX ? "0" : QString::number(p.linesToScan);
    l.consecutiveAsOne = p.consecutiveAsOne != 0;
    return l;
}

} // namespace DelimitedSchema
