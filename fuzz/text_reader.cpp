// Feeds arbitrary bytes to the delimited-text reader, as ANSI or UTF-8 text: names, kinds,
// records and values; checks that the records split from windows of the file on threads are
// the reader's, and that the conversion's data file is the same whether plain records are
// read straight from their text or split.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "data/KVError.h"
#include "engine/KVIndWorkers.h"
#include "import/KVImportFactory.h"
#include "import/text/KVTextCharset.h"
#include "import/text/KVTextConversion.h"
#include "import/text/KVTextDatabase.h"
#include "import/text/KVTextImport.h"
#include "import/text/KVTextRanges.h"

namespace {

using Records = std::vector<std::vector<std::string>>;

// The reader's records, and the longest stretch of bytes one took (empty lines before it
// included); code is what ended the reading.
Records readerRecords(const std::string& path, const KVImportParameters& p, int64_t* longest,
                      int* code) {
    KVError error;
    KVTextDatabase reader(&error);
    reader.setImportParameters(p);
    Records out;
    *longest = 0;
    *code = reader.Open(path.c_str());
    int64_t last = 0;
    while (*code == 0 && (*code = reader.ReadCaseRecord()) == 0) {
        out.emplace_back();
        for (int32_t i = 0; i < reader.GetFieldCount(); ++i)
            out.back().push_back(reader.GetField(i));
        *longest = std::max(*longest, reader.GetReadSize() - last);
        last = reader.GetReadSize();
    }
    *longest = std::max(*longest, reader.GetTotalSize() - last);
    return out;
}

Records windowRecords(int fd, int64_t start, int64_t size, const KVImportParameters& p,
                      size_t piece, int* code) {
    KVIndWorkers workers(2);
    KVTextSplitter splitter(p.separators, p.textQualifier, p.consecutiveAsOne != 0);
    KVTextWindows windows(fd, start, size, splitter, workers, piece);
    Records out;
    *code = KVTextDatabase::kEnd;
    while (*code == KVTextDatabase::kEnd && windows.next() == 0) {
        for (const KVTextWindows::Chunk& c : windows.chunks()) {
            std::vector<char*> fields;
            char* at = c.begin;
            while ((*code = splitter.next(at, c.end, c.last, fields)) == 0)
                out.emplace_back(fields.begin(), fields.end());
            if (*code != KVTextDatabase::kEnd) break;
        }
    }
    return out;
}

// The data file of the file's conversion on the threads, or the conversion's code, with
// records read straight from their text or all split. Object i gets the (first + i)-th
// type of symbolic, integer, real, date, time, date and time; the second weighs when asked.
// On one thread the second pass writes what the first kept.
std::string convert(const std::string& path, const KVImportParameters& p, int first, bool weighted,
                    bool splitterOnly, int threads) {
    CImportSettings s{kImportText, 0, "", CImportSettings::kNoTable};
    KVError error;
    std::unique_ptr<KVTextImport> importer(static_cast<KVTextImport*>(KVCreateDBImport(s, &error)));
    importer->getTextImportDatabase()->setImportParameters(p);
    importer->setOldDatabasePath(path.c_str());
    if (importer->openFile(path.c_str()) || importer->readAttributes()) return "no objects";
    static const int32_t kTypes[] = {0, 2, 3, 4, 5, 6};
    for (int32_t i = 0; i < importer->getAttCount(); ++i) {
        T_KVList<int32_t> one;
        one.push(i);
        importer->setType(one, kTypes[(first + i) % 6]);
    }
    if (weighted) importer->setFrequency(1);
    KVTextConversion::s_splitterOnly = splitterOnly;
    KVTextConversion conversion(importer.get(), nullptr, nullptr, &error);
    conversion.setThreadCount(threads);
    const char* tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string target = std::string(tmp) + "/fuzz_text_" + std::to_string(getpid()) + ".vrd";
    int r = conversion.CompleteAttributeArray();
    if (r == 0) r = conversion.CreateDataFile(target.c_str());
    KVTextConversion::s_splitterOnly = false;
    std::string bytes = "code " + std::to_string(r);
    if (r == 0) {
        std::ifstream in(target, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::remove(target.c_str());
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    // The first bytes choose the layout; the rest is the file.
    static const char* const kSeparators[] = {",", ";", "\t", ",;", ""};
    KVImportParameters p{kSeparators[data[0] % 5],
                         data[1] % 2 ? '"' : '\0',
                         data[2] % 2 ? ',' : '.',
                         data[3] % 20,
                         data[3] & 0x40,
                         data[2] & 0x40 ? kKVUtf8Charset : 1,
                         data[3] & 0x80};
    int fd = memfd_create("text", 0);
    if (fd < 0) return 0;
    if (write(fd, data + 4, size - 4) != static_cast<ssize_t>(size - 4)) {
        close(fd);
        return 0;
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    KVError error;
    KVTextDatabase reader(&error);
    reader.setImportParameters(p);
    if (reader.Open(path.c_str()) == 0) {
        int32_t count = 0;
        KVStrList names;
        T_KVList<int32_t> kinds;
        if (reader.GetVarNames(&count, &names, &kinds) == 0) {
            while (reader.ReadCaseRecord() == 0) {
                for (int32_t h = 0; h <= count; ++h) {
                    int32_t i;
                    double d;
                    cstr s;
                    reader.GetValue(h, &i);
                    reader.GetValueDate(h, &d, 4 + h % 3);
                    reader.GetValue(h, &d);
                    reader.GetValue(h, &s);
                }
            }
        }
        reader.Close();
    }
    // Plain records read straight from their text give the data file the splitter gives, and
    // so do the records kept on one thread.
    {
        const int first = data[1] >> 1;
        const bool weighted = data[2] & 0x80;
        const std::string plain = convert(path, p, first, weighted, false, 2);
        if (plain != convert(path, p, first, weighted, true, 2) ||
            plain != convert(path, p, first, weighted, false, 1))
            std::abort();
    }
    // The UTF-8 step on the whole file as one text: it never grows.
    {
        std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
        size_t length = 0;
        if (KVUtf8ToDataText(text.data(), text.size(), &length) == kKVTextHeld &&
            length > text.size())
            std::abort();
    }
    // Pieces longer than any record the reader took cut the file only between records (the
    // windows' records are the file's bytes, not converted).
    p.namesInFirstLine = 0;
    p.ansiCharset = 1;
    int64_t longest = 0;
    int expectedCode = 0;
    const Records expected = readerRecords(path, p, &longest, &expectedCode);
    const size_t piece = 16 + data[2] % 64;
    if (static_cast<size_t>(longest) < piece) {
        // The records start past a byte-order mark, as the reader's do.
        const int64_t start =
            size - 4 >= 3 && std::memcmp(data + 4, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
        int code = 0;
        if (windowRecords(fd, start, static_cast<int64_t>(size - 4), p, piece, &code) != expected ||
            code != expectedCode)
            std::abort();
    }
    close(fd);
    return 0;
}
