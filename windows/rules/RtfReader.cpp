/*
 * Turns RTF bytes into formatted text in a QTextDocument. Read shows bytes without the RTF opening
 * as plain text and gives the rest to a Reader, whose Run loop hands them to Open, Close, Control
 * or Char. Plain bytes gather in m_run under the current m_state, so Flush has to insert them
 * before that state changes. Braces save and restore character state on m_stack, while paragraph
 * state lives apart and is applied when a paragraph or the text ends.
 */
#include "windows/rules/RtfReader.h"

#include <QFont>
#include <QList>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/DataText.h"

namespace {
// Bounds of what a stored text may ask for.
constexpr int kMaxFonts = 1024;
constexpr int kMaxTabs = 64;
constexpr int kMaxFontName = 255;
constexpr int kMaxWord = 32;
constexpr int kMaxTwips = 31680; // 22 inches
constexpr int kDefaultHalfPoints = 24;

enum class Destination { Text, FontTable, Skip };

// What a group saves at '{' and gets back at '}'. The starting font, size and styles have to match
// Run in the writer, which leaves out properties equal to them.
struct CharState {
    int font = 0;
    int halfPoints = kDefaultHalfPoints;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int unicodeSkip = 1;
    Destination destination = Destination::Text;
};

struct Tab {
    int position;
    QTextOption::TabType type;
};

struct ParagraphState {
    std::vector<Tab> tabs;
    QTextOption::TabType nextTab = QTextOption::LeftTab;
    Qt::Alignment alignment = Qt::AlignLeft;
    int left = 0, right = 0, first = 0;
    int top = 0, bottom = 0, space = 0;
    // Points into this same struct, so a copied ParagraphState would still write to the original's
    // border. While it is null, \brdrw is ignored.
    int* side = nullptr; // the border the next width belongs to
};

int clampTwips(int v) {
    return std::clamp(v, -kMaxTwips, kMaxTwips);
}

class Reader {
public:
    Reader(const QByteArray& rtf, QTextDocument* document)
        : m_in(rtf.constData()), m_end(rtf.constData() + rtf.size()), m_cursor(document) {}

    void Run() {
        m_cursor.movePosition(QTextCursor::Start);
        m_cursor.setBlockFormat(BlockFormat());
        while (m_in < m_end) {
            const char c = *m_in++;
            switch (c) {
            case '{':
                Open();
                break;
            case '}':
                Close();
                break;
            case '\\':
                Control();
                break;
            // Raw line breaks only wrap the source; \par, or a backslash right before the break,
            // makes a paragraph.
            case '\r':
            case '\n':
                break;
            default:
                Char(static_cast<unsigned char>(c));
                break;
            }
        }
        // The input may end without its closing braces, so the last run is inserted here. The last
        // paragraph has no \par to apply its format, hence the final setBlockFormat.
        Flush();
        m_cursor.setBlockFormat(BlockFormat());
    }

private:
    // Once a group is skipped, nested braces are just counted and nothing is pushed, so Close
    // needs the same count to get back to the group outside. With kMaxDepth at 64, the 65th level
    // is the first one skipped.
    void Open() {
        if (m_skipDepth > 0 || int(m_stack.size()) >= RtfText::kMaxDepth) {
            ++m_skipDepth;
            return;
        }
        Flush();
        m_stack.push_back(m_state);
    }

    void Close() {
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return;
        }
        if (m_stack.empty()) return; // a stray brace
        Flush();
        // True when a single font's group closes inside the font table, as in {\f0 Arial}: a name
        // without ';' is stored here. After a ';' the index is already -1 and the call changes
        // nothing.
        if (m_state.destination == Destination::FontTable &&
            m_stack.back().destination == Destination::FontTable)
            EndFontName();
        m_state = m_stack.back();
        m_stack.pop_back();
    }

    bool Skipping() const { return m_skipDepth > 0 || m_state.destination == Destination::Skip; }

    void Control() {
        if (m_in >= m_end) return;
        const char c = *m_in;
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++m_in;
            Symbol(c);
            return;
        }
        // Letters past the 32nd are read but dropped. No word compared in Word is that long, so a
        // cut word matches none of them.
        char word[kMaxWord + 1];
        int length = 0;
        while (m_in < m_end && std::isalpha(static_cast<unsigned char>(*m_in))) {
            if (length < kMaxWord) word[length++] = *m_in;
            ++m_in;
        }
        word[length] = 0;
        bool hasValue = false;
        bool negative = false;
        long long value = 0;
        if (m_in < m_end && *m_in == '-') {
            negative = true;
            ++m_in;
        }
        while (m_in < m_end && std::isdigit(static_cast<unsigned char>(*m_in))) {
            hasValue = true;
            // Once value reaches 100000000, further digits are consumed but not added. It
            // therefore stays at or below 999999999 and fits an int with either sign.
            if (value < 100000000) value = value * 10 + (*m_in - '0');
            ++m_in;
        }
        // One space ends the control word and is not text; a second one would be.
        if (m_in < m_end && *m_in == ' ') ++m_in;
        const int v = int(negative ? -value : value);
        Word(word, hasValue, v);
    }

    void Symbol(char c) {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            Char(static_cast<unsigned char>(c));
            break;
        case '\'': {
            int byte = 0, digits = 0;
            // Reads at most two hex digits: for \'e9, 14 * 16 + 9 gives byte 233.
            while (digits < 2 && m_in < m_end && std::isxdigit(static_cast<unsigned char>(*m_in))) {
                const char h = char(std::tolower(static_cast<unsigned char>(*m_in++)));
                byte = byte * 16 + (h <= '9' ? h - '0' : h - 'a' + 10);
                ++digits;
            }
            if (digits > 0) Char(static_cast<unsigned char>(byte));
            break;
        }
        // No state was pushed for a group skipped by depth, so setting Skip there would mark the
        // enclosing group and hide the rest of its text.
        case '*':
            // An optional destination this reader does not know: skipped whole.
            if (m_skipDepth == 0) m_state.destination = Destination::Skip;
            break;
        case '~':
            Char(0xA0);
            break;
        case '_':
            Char('-');
            break;
        case '\r':
        case '\n':
            Word("par", false, 0);
            break;
        default:
            break;
        }
    }

    // The destination decides first: in a skipped group a word changes no formatting, in the font
    // table \f alone counts, and elsewhere the chain below applies. A word missing from the chain
    // falls through without effect.
    void Word(const char* w, bool hasValue, int v) {
        if (Skipping()) {
            if (m_pendingSkip > 0 && !std::strcmp(w, "bin")) m_pendingSkip = 0;
            return;
        }
        if (m_pendingSkip > 0) --m_pendingSkip; // a control word stands for one character
        const auto is = [w](const char* name) { return !std::strcmp(w, name); };
        // \b and \b1 switch on, \b0 switches off.
        const bool on = !hasValue || v != 0;
        if (m_state.destination == Destination::FontTable) {
            if (is("f")) {
                EndFontName();
                m_fontIndex = v;
                m_fontName.clear();
            }
            return;
        }
        if (is("par")) {
            EndParagraph();
        } else if (is("line")) {
            Text(QString(QChar::LineSeparator));
        } else if (is("tab")) {
            Text(QStringLiteral("\t"));
        } else if (is("plain")) {
            Flush();
            const int skip = m_state.unicodeSkip;
            const Destination d = m_state.destination;
            m_state = CharState{};
            m_state.unicodeSkip = skip;
            m_state.destination = d;
        } else if (is("b")) {
            Flush();
            m_state.bold = on;
        } else if (is("i")) {
            Flush();
            m_state.italic = on;
        } else if (is("ul")) {
            Flush();
            m_state.underline = on;
        } else if (is("ulnone")) {
            Flush();
            m_state.underline = false;
        } else if (is("f")) {
            Flush();
            m_state.font = v;
        } else if (is("fs")) {
            Flush();
            m_state.halfPoints = v > 0 ? std::min(v, 3276) : kDefaultHalfPoints;
        } else if (is("u")) {
            const int code = v < 0 ? v + 65536 : v;
            if (code > 0 && code < 65536) Text(QString(QChar(char16_t(code))));
            m_pendingSkip = m_state.unicodeSkip;
        } else if (is("uc")) {
            m_state.unicodeSkip = std::clamp(v, 0, 8);
        } else if (is("pard")) {
            m_paragraph = ParagraphState{};
        } else if (is("tx")) {
            if (int(m_paragraph.tabs.size()) < kMaxTabs && v >= 0)
                m_paragraph.tabs.push_back({clampTwips(v), m_paragraph.nextTab});
            // \tqc, \tqr and \tqdec come before their \tx and hold for one stop, hence the reset.
            // \tqc\tx1440 makes a centred stop at 1440 / 15 = 96 units.
            m_paragraph.nextTab = QTextOption::LeftTab;
        } else if (is("tqc")) {
            m_paragraph.nextTab = QTextOption::CenterTab;
        } else if (is("tqr")) {
            m_paragraph.nextTab = QTextOption::RightTab;
        } else if (is("tqdec")) {
            m_paragraph.nextTab = QTextOption::DelimiterTab;
        } else if (is("ql")) {
            m_paragraph.alignment = Qt::AlignLeft;
        } else if (is("qc")) {
            m_paragraph.alignment = Qt::AlignHCenter;
        } else if (is("qr")) {
            m_paragraph.alignment = Qt::AlignRight;
        } else if (is("qj")) {
            m_paragraph.alignment = Qt::AlignJustify;
        } else if (is("li")) {
            m_paragraph.left = clampTwips(v);
        } else if (is("ri")) {
            m_paragraph.right = clampTwips(v);
        } else if (is("fi")) {
            m_paragraph.first = clampTwips(v);
        } else if (is("brdrt")) {
            // The border is 15 twips wide unless a \brdrw follows.
            m_paragraph.side = &m_paragraph.top;
            *m_paragraph.side = 15;
        } else if (is("brdrb")) {
            m_paragraph.side = &m_paragraph.bottom;
            *m_paragraph.side = 15;
        } else if (is("brdrl") || is("brdrr") || is("box")) {
            // Drops the target, so that the \brdrw of a border not kept here cannot change the top
            // or bottom width.
            m_paragraph.side = nullptr;
        } else if (is("brdrw")) {
            if (m_paragraph.side) *m_paragraph.side = std::clamp(v, 1, 150);
        } else if (is("brsp")) {
            m_paragraph.space = std::clamp(v, 0, 600);
        } else if (is("fonttbl")) {
            // Holds until the group closes and Close restores the saved destination.
            m_state.destination = Destination::FontTable;
            m_fontIndex = -1;
        } else if (is("colortbl") || is("stylesheet") || is("info") || is("pict") || is("object") ||
                   is("header") || is("footer") || is("headerl") || is("headerr") ||
                   is("footerl") || is("footerr") || is("footnote") || is("field") ||
                   is("fldinst") || is("listtable") || is("listoverridetable") || is("xe") ||
                   is("tc") || is("bkmkstart") || is("bkmkend")) {
            m_state.destination = Destination::Skip;
        } else if (is("bin")) {
            // Raw bytes would be taken as text: skip them.
            const long long n = std::clamp<long long>(v, 0, m_end - m_in);
            // The count was cut to the bytes left, so m_in cannot pass m_end.
            m_in += n;
        }
    }

    void Char(unsigned char c) {
        if (m_skipDepth > 0) return;
        if (m_state.destination == Destination::FontTable) {
            // A ';' ends the name, so fonts listed one after another without groups of their own
            // are stored too.
            if (c == ';')
                EndFontName();
            else if (m_fontIndex >= 0 && int(m_fontName.size()) < kMaxFontName)
                m_fontName.push_back(char(c));
            return;
        }
        if (m_state.destination == Destination::Skip) return;
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        m_run.push_back(char(c));
    }

    // The gathered run goes in first, otherwise this insertion would land ahead of text that
    // precedes it.
    void Text(const QString& text) {
        Flush();
        m_cursor.insertText(text, CharFormat());
    }

    void EndFontName() {
        if (m_fontIndex < 0 || m_fontIndex >= kMaxFonts) {
            m_fontIndex = -1;
            return;
        }
        // Font numbers may leave gaps; these stay empty strings, for which CharFormat sets no
        // family. The check above keeps the list at 1024 entries or fewer.
        if (int(m_fonts.size()) <= m_fontIndex) m_fonts.resize(size_t(m_fontIndex) + 1);
        std::string name = m_fontName;
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        m_fonts[size_t(m_fontIndex)] = DataToQString(name);
        m_fontIndex = -1;
        m_fontName.clear();
    }

    // Inserts the run with the format in force now, so callers that change m_state flush
    // beforehand.
    void Flush() {
        if (m_run.empty()) return;
        m_cursor.insertText(DataToQString(m_run), CharFormat());
        m_run.clear();
    }

    void EndParagraph() {
        Flush();
        // Paragraph words may come after the paragraph's text, so the format is set again now that
        // they are known. The new block starts with the same format, since settings carry on until
        // changed. A text ending in \par therefore leaves an empty last block.
        m_cursor.setBlockFormat(BlockFormat());
        m_cursor.insertBlock(BlockFormat(), CharFormat());
    }

    QTextCharFormat CharFormat() const {
        QTextCharFormat f;
        const int font = m_state.font;
        if (font >= 0 && font < int(m_fonts.size()) && !m_fonts[size_t(font)].isEmpty())
            f.setFontFamilies({m_fonts[size_t(font)]});
        // Dividing by 2.0 keeps half sizes: 21 becomes 10.5 points.
        f.setFontPointSize(m_state.halfPoints / 2.0);
        f.setFontWeight(m_state.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(m_state.italic);
        f.setFontUnderline(m_state.underline);
        return f;
    }

    QTextBlockFormat BlockFormat() const {
        QTextBlockFormat f;
        const ParagraphState& p = m_paragraph;
        QList<QTextOption::Tab> tabs;
        for (const Tab& t : p.tabs)
            tabs.append(QTextOption::Tab(t.position / RtfText::kTwipsPerUnit, t.type));
        f.setTabPositions(tabs);
        f.setAlignment(p.alignment);
        // Twips become document units here: \li720 gives a margin of 720 / 15 = 48.
        f.setLeftMargin(p.left / RtfText::kTwipsPerUnit);
        f.setRightMargin(p.right / RtfText::kTwipsPerUnit);
        f.setTextIndent(p.first / RtfText::kTwipsPerUnit);
        if (p.top) f.setProperty(RtfText::kBorderTop, p.top);
        if (p.bottom) f.setProperty(RtfText::kBorderBottom, p.bottom);
        if ((p.top || p.bottom) && p.space) f.setProperty(RtfText::kBorderSpace, p.space);
        return f;
    }

    const char* m_in;
    const char* m_end;
    QTextCursor m_cursor;
    CharState m_state;
    std::vector<CharState> m_stack;
    ParagraphState m_paragraph;
    // Braces open within a group skipped for its depth, its own included; 0 outside such a group.
    int m_skipDepth = 0;
    int m_pendingSkip = 0;
    std::vector<QString> m_fonts;
    int m_fontIndex = -1;
    std::string m_fontName;
    // Bytes waiting for Flush, not yet decoded.
    std::string m_run;
};
} // namespace

namespace RtfText {

void Read(const QByteArray& rtf, QTextDocument* document) {
    if (!document) return;
    document->clear();
    // The test is made at the very first byte, so leading blanks turn the whole input into plain
    // text.
    if (!rtf.startsWith("{\\rtf")) {
        document->setPlainText(DataToQString(rtf));
        return;
    }
    Reader(rtf, document).Run();
}

} // namespace RtfText
