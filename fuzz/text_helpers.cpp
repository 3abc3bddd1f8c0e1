// Path operations, natural-order comparison, trimming and the mini-format over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "util/KVFileName.h"
#include "util/KVText.h"
#include "util/cstr.h"

// The results are dropped: a run shows just that the calls come back on such text, without a
// crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string a(reinterpret_cast<const char*>(data), size);
    a = a.c_str(); // up to the first NUL
    // The second text is the tail of the first, such as "cd" for "abcd", and is empty when the
    // first is.
    std::string b = a.substr(a.size() / 2);

    for (KVPathStyle style : {KVPathStyle::Posix, KVPathStyle::Windows}) {
        KVFileName f(a.c_str(), style);
        f.getExt();
        f.getFile();
        f.last();
        KVFileName g(f);
        g.up();
        g.add(b.c_str());
        g.getDir();
        g.lastNoExt();
        g.setBackupName();
        g.validName(0);
    }
    KVBaseName(a.c_str());
    KVValidFileName(a.c_str(), 1);

    strnumcasecmp(a.c_str(), b.c_str());
    strcasecomp(a.c_str(), b.c_str());
    // The limit runs from 0 to 16 and follows the input's size, so it can exceed the length of
    // either text.
    strncasequal(a.c_str(), b.c_str(), static_cast<int>(size % 17));

    // Trimming writes into the buffer, so it gets a copy; a is still needed below.
    std::string trimmed = a;
    KVStrTrim(trimmed.data());

    cstr s;
    // The input is the format itself, while the arguments stay an integer, a text and a real
    // whatever it asks for.
    s.format(a.c_str(), 1, "x", 2.5);
    cstr p(a.c_str());
    p.prepareFormat();
    std::ostringstream out;
    p.truncate(out, static_cast<int>(size % 11));
    p.putId(out);
    p.copy(a.c_str(), static_cast<int>(size % 40));
    p.trimLeft();
    p.trimRight();
    p.upper();
    p.lower();
    int32_t n = 0;
    double d = 0;
    KVToLongD(a.c_str(), &n);
    KVToDouble(a.c_str(), &d);
    return 0;
}
