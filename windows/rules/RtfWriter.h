#pragma once
// Writes a text document back as rich text in the form the reader takes: one font table, then
// every paragraph with its tab stops, borders, alignment and indents, and its runs of text
// with font, size, bold, italic and underline. Characters outside Windows-1252 are written as
// Unicode escapes, so nothing typed is lost.
#include <QByteArray>

class QTextDocument;

namespace RtfText {
QByteArray Write(const QTextDocument& document);
} // namespace RtfText
