// The text of a PDF as pdftotext reads it, with typographic ligatures spelt out: whether "fi"
// comes back as "fi" or as one ligature character (U+FB01) depends on the installed faces.
#pragma once

#include <string>

#include "tests/support/CommandOutput.h"

inline std::string withoutLigatures(const std::string& text) {
    // U+FB00..U+FB06 in UTF-8: EF AC 80..86.
    static const char* const kSpelt[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        if (i + 2 < text.size() && b(i) == 0xEF && b(i + 1) == 0xAC && b(i + 2) >= 0x80 &&
            b(i + 2) <= 0x86) {
            out += kSpelt[b(i + 2) - 0x80];
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

// pdftotext's output (options such as -layout or -bbox) for the file, ligatures spelt out.
inline std::string pdfText(const std::string& pdf, const std::string& options) {
    return withoutLigatures(commandOutput("pdftotext " + options + " '" + pdf + "' -"));
}
