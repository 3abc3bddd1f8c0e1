#pragma once
// The layout of a delimited text file as the delimited-text page edits it, and its section of
// the schema.ini beside the file.
#include <QString>
#include <string>

#include "import/text/KVImportParameters.h"

class CProfileFile;

struct DelimitedLayout {
    bool tab = false, comma = false, semicolon = false, space = false, other = false;
    QString otherSeparators;
    QString decimalSymbol = QStringLiteral(".");
    QString textQualifier = QStringLiteral("None");
    QString charset = QStringLiteral("ANSI"); // "ANSI", "OEM" or "UTF-8"
    bool namesOnFirstLine = true;
    QString scannedLines = QStringLiteral("16");
    bool consecutiveAsOne = false;

    // Every separator chosen, in the order schema.ini keeps them.
    QString Separators() const;
};

// The reader's parameters with the text their separators point into (neither copied nor moved).
struct DelimitedParameters {
    DelimitedParameters() = default;
    DelimitedParameters(const DelimitedParameters&) = delete;
    DelimitedParameters& operator=(const DelimitedParameters&) = delete;
    std::string separators;
    KVImportParameters parameters{};
};

namespace DelimitedSchema {
// The character set of a UTF-8 file as the page shows it ("65001" in schema.ini).
extern const QString kUtf8;
QString SchemaPath(const QString& sourcePath);
// The section of a source: its file name (the file system's bytes read as the profile's text),
// with what would break a section header replaced.
QString SectionName(const QString& sourcePath);

// Reads the section into the layout. The separators are those of the file (boxes not named
// there are cleared). A decimal symbol the page cannot show is left in `badDecimal`.
// A section without a character set gets `defaultCharset`.
void Read(const CProfileFile& schema, const QString& section, DelimitedLayout* layout,
          QString* badDecimal, const QString& defaultCharset = QStringLiteral("ANSI"));
// Writes the page's keys (others of the section stay), all in one replacement of the file.
bool Write(CProfileFile& schema, const QString& section, const DelimitedLayout& layout);

// 0 when the layout can be given to the reader, else the id of the message that says why.
unsigned Check(const DelimitedLayout& layout);
// The scanned lines as the reader counts them: 0 means every line; false when not a count.
bool ScannedLines(const QString& text, int* lines);
// The reader's parameters (Check must have passed).
void ToParameters(const DelimitedLayout& layout, DelimitedParameters* out);
// The page's fields for parameters given by a runner.
DelimitedLayout FromParameters(const KVImportParameters& parameters);
} // namespace DelimitedSchema
