#pragma once
// Reads the rich text of a report into a text document: the subset the rules report and the
// report window write (font table, fonts and sizes, bold, italic and underline, paragraphs with
// tab stops, alignment, indents and top or bottom borders, tabs, line breaks, escaped
// characters). The text comes from a project file, so anything else is skipped: unknown groups
// and words are dropped, nesting is bounded, and no input makes it fail or loop.
#include <QByteArray>

class QTextDocument;

namespace RtfText {
// Paragraph borders have no place in a text block's format: they ride in these properties
// (QTextFormat::UserProperty and after), widths in twips, 0 when the side has none.
inline constexpr int kBorderTop = 0x100000 + 1;
inline constexpr int kBorderBottom = 0x100000 + 2;
inline constexpr int kBorderSpace = 0x100000 + 3;

// Tab stops and indents in the document's units (pixels at 96 dpi), from twips.
inline constexpr double kTwipsPerUnit = 15.0;

// Groups nested deeper than this are skipped whole.
inline constexpr int kMaxDepth = 64;

// Replaces the document's content with the text. Plain bytes that are no rich text at all are
// shown as they are.
void Read(const QByteArray& rtf, QTextDocument* document);
} // namespace RtfText
