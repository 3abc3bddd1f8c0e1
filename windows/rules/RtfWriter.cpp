/*
 * Turns a QTextDocument back into RTF that RtfText::Read can take. Write collects the font faces,
 * has RtfBuilder write the header to a string stream, then walks the blocks and their fragments.
 * paragraphWords and the Run comparison reduce formatting to control words, emitted when they
 * differ from the last ones, and writeText escapes the characters. The result relies on the
 * reader's starting state and on its rule that settings last until changed.
 */
#include "windows/rules/RtfWriter.h"

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>
#include <cmath>
#include <sstream>
#include <string>

#include "platform/DataText.h"
#include "project/RtfBuilder.h"
#include "util/KVStrList.h"
#include "util/T_KVList.h"
#include "windows/rules/RtfReader.h"

namespace {
// Undoes the reader's division: 48 units become 720 twips. Rounding matters because a value such
// as 727 / 15 is not exact and cutting could bring it back one twip short.
int twips(double units) {
    return int(std::lround(units * RtfText::kTwipsPerUnit));
}

QString familyOf(const QTextCharFormat& f) {
    const QStringList families = f.fontFamilies().toStringList();
    return families.isEmpty() ? QString() : families.first();
}

// A text run: plain ASCII as is, the rest of Windows-1252 as \'xx, anything else as \uN?.
void writeText(std::ostringstream& out, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (u == '\t') {
            // The space ends the control word; without it a following letter would join it, as in
            // \tabx.
            out << "\\tab ";
        } else if (c == QChar::LineSeparator || u == '\n') {
            out << "\\line ";
        } else if (u == '\\' || u == '{' || u == '}') {
            out << '\\' << char(u);
        } else if (u >= 0x20 && u < 0x80) {
            out << char(u);
        } else if (u < 0x20) {
            // control characters have no place in the text
        } else {
            std::string byte;
            if (QStringToData(QString(c), &byte) && byte.size() == 1) {
                static const char* hex = "0123456789abcdef";
                const unsigned char b = static_cast<unsigned char>(byte[0]);
                // For byte 233, 233 >> 4 is 14, 'e', and 233 & 15 is 9, giving \'e9.
                out << "\\'" << hex[b >> 4] << hex[b & 15];
            } else {
                // The number is signed 16-bit: U+FB01 is 64257 and goes out as -1279. The '?' is
                // the fallback that the reader drops with its starting skip of 1.
                out << "\\u" << int(int16_t(u)) << '?';
            }
        }
    }
}
// The character properties of a run, starting as the reader starts.
struct Run {
    int font = 0;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// A paragraph's words after "\\pard": alignment, indents, borders and tab stops.
std::string paragraphWords(const QTextBlockFormat& f) {
    std::ostringstream out;
    switch (f.alignment() & Qt::AlignHorizontal_Mask) {
    case Qt::AlignHCenter:
        out << "\\qc";
        break;
    case Qt::AlignRight:
        out << "\\qr";
        break;
    case Qt::AlignJustify:
        out << "\\qj";
        break;
    default:
        break;
    }
    // Zero values are left out: the \pard that Write puts in front has already reset them.
    if (const int li = twips(f.leftMargin())) out << "\\li" << li;
    if (const int ri = twips(f.rightMargin())) out << "\\ri" << ri;
    if (const int fi = twips(f.textIndent())) out << "\\fi" << fi;
    const int space = f.intProperty(RtfText::kBorderSpace);
    for (auto [property, word] :
         {std::pair{RtfText::kBorderTop, "\\brdrt"}, {RtfText::kBorderBottom, "\\brdrb"}})
        if (const int width = f.intProperty(property)) {
            // The width comes after the side's word, because the reader applies \brdrw to the side
            // named last.
            out << word << "\\brdrs\\brdrw" << width;
            if (space) out << "\\brsp" << space;
        }
    for (const QTextOption::Tab& tab : f.tabPositions()) {
        // The kind has to precede its \tx; a left stop needs no word, being the reader's default.
        if (tab.type == QTextOption::CenterTab) out << "\\tqc";
        if (tab.type == QTextOption::RightTab) out << "\\tqr";
        if (tab.type == QTextOption::DelimiterTab) out << "\\tqdec";
        out << "\\tx" << twips(tab.position);
    }
    return out.str();
}
} // namespace

namespace RtfText {

QByteArray Write(const QTextDocument& document) {
    KVStrList names;
    T_KVList<int32_t> kinds(16, 16);
    std::vector<QString> faces;
    const auto fontIndex = [&](const QString& face) -> int {
        for (size_t i = 0; i < faces.size(); ++i)
            if (faces[i] == face) return int(i);
        return -1;
    };
    const auto addFace = [&](const QString& face) {
        std::string name;
        // faces, names and kinds grow together, so one index serves all three. An empty or
        // unconvertible face is not added, and fontIndex gives -1 for it, which becomes font 0
        // when its run is written.
        if (face.isEmpty() || fontIndex(face) >= 0 || !QStringToData(face, &name)) return;
        faces.push_back(face);
        names.add(name.c_str());
        kinds.push(face == QLatin1String("Symbol") ? 2 : 0);
    };
    // The header lists the fonts ahead of the text, so a first pass gathers them. The default font
    // is offered first so that it takes index 0, the fallback for runs with no listed face.
    addFace(document.defaultFont().family());
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            addFace(familyOf(it.fragment().charFormat()));

    std::ostringstream out;
    const T_KVList<int32_t> colors(16, 16);
    // The builder shares its stream with the direct output below, so the order of calls is the
    // order of the text.
    RtfBuilder rtf(&out, kinds, names, colors);
    rtf.header();
    // Properties carry on from paragraph to paragraph and from run to run, as the reader takes
    // them: only changes are written, so an edited report stays about as long as it was.
    std::string lastParagraph;
    Run last;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
        const std::string paragraph = paragraphWords(b.blockFormat());
        // The first comparison is with an empty string, so a plain first paragraph gets no \pard.
        // One that turns plain later gets a bare \pard, which resets the reader.
        if (paragraph != lastParagraph) {
            out << "\\pard" << paragraph << ' ';
            lastParagraph = paragraph;
        }
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat c = fragment.charFormat();
            const double points = c.hasProperty(QTextFormat::FontPointSize)
                                      ? c.fontPointSize()
                                      : document.defaultFont().pointSizeF();
            // Sizes go out in half points, at least 2: 10.5 points become 21.
            const Run run{std::max(0, fontIndex(familyOf(c))),
                          int(std::max(2L, std::lround(points * 2))), c.fontWeight() >= QFont::Bold,
                          c.fontItalic(), c.fontUnderline()};
            std::string words;
            if (run.font != last.font) words += "\\f" + std::to_string(run.font);
            if (run.halfPoints != last.halfPoints) words += "\\fs" + std::to_string(run.halfPoints);
            if (run.bold != last.bold) words += run.bold ? "\\b" : "\\b0";
            if (run.italic != last.italic) words += run.italic ? "\\i" : "\\i0";
            if (run.underline != last.underline) words += run.underline ? "\\ul" : "\\ulnone";
            if (!words.empty()) out << words << ' ';
            last = run;
            writeText(out, fragment.text());
        }
        // The reader starts a new block at each \par, so none follows the last block; otherwise
        // each save and reload would add an empty paragraph.
        if (b.next().isValid()) rtf.par();
    }
    out << "\n";
    rtf.end();
    std::string text = out.str();
    // The builder ends the text as an in-memory string: the terminator is not part of it.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace RtfText
