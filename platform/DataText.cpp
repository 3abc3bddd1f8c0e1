/*
 * Converts between the data's 8-bit text and QString, in both directions, with one byte standing
 * for one 16-bit unit. That equal length lets each conversion size its result beforehand, lets
 * blocks be decoded in parallel at known places, and makes the count of encoded characters usable
 * as an error position. The character tables are reached only through the KVCharset functions.
 */
#include "platform/DataText.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include <QFile>

#include "util/KVCharset.h"

QString MessageToQString(const char* text, const std::vector<std::string>& fileNames) {
    if (!text) return QString();
    const std::string message(text);
    QString out;
    size_t from = 0;
    while (from < message.size()) {
        // The file name that comes first, the longest of those that start there.
        size_t at = std::string::npos, length = 0;
        for (const std::string& name : fileNames) {
            // An empty name would be found at every position with length 0, and the outer loop
            // would never advance.
            if (name.empty()) continue;
            const size_t found = message.find(name, from);
            // A name that is not found gives npos, the largest value, and so never wins. With
            // "data" and "data.kv" in "in data.kv", both start at 3 and the longer is taken.
            if (found < at || (found == at && found != std::string::npos && name.size() > length)) {
                at = found;
                length = name.size();
            }
        }
        if (at == std::string::npos) break;
        out += DataToQString(message.data() + from, qsizetype(at - from));
        out += QFile::decodeName(QByteArray(message.data() + at, qsizetype(length)));
        from = at + length;
    }
    out += DataToQString(message.data() + from, qsizetype(message.size() - from));
    return out;
}

QString DataToQString(const char* text, qsizetype length) {
    if (!text || length <= 0) return QString();
    QString out(length, Qt::Uninitialized);
    KVDecodeText(text, std::size_t(length), reinterpret_cast<char16_t*>(out.data()));
    return out;
}

QString DataToQString(const char* text) {
    return text ? DataToQString(text, qsizetype(std::strlen(text))) : QString();
}

QString DataToQString(const std::string& text) {
    return DataToQString(text.data(), qsizetype(text.size()));
}

QString DataBlocksToQString(const std::vector<std::string>& blocks) {
    // Running sums give each block its place: sizes 3, 0 and 5 make offsets 0, 3, 3 and 8, the
    // last being the total. The ranges do not overlap, so the threads write without a lock.
    std::vector<qsizetype> offsets(blocks.size() + 1, 0);
    for (size_t b = 0; b < blocks.size(); ++b)
        offsets[b + 1] = offsets[b] + qsizetype(blocks[b].size());
    if (offsets.back() == 0) return QString();
    QString out(offsets.back(), Qt::Uninitialized);
    // Taken once before the threads start, because data() on a QString may detach and must not be
    // called from several threads.
    auto* chars = reinterpret_cast<char16_t*>(out.data());
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The atomic increment hands each block index to exactly one thread, whichever is free
        // next.
        for (size_t b; (b = next++) < blocks.size();)
            KVDecodeText(blocks[b].data(), blocks[b].size(), chars + offsets[b]);
    };
    // At most 16 threads and no more than there are blocks; hardware_concurrency may answer 0,
    // which counts as 1. The calling thread is one of them, so 4 means three workers.
    const size_t threads = std::min<size_t>(
        blocks.size(), std::min(16u, std::max(1u, std::thread::hardware_concurrency())));
    std::vector<std::thread> workers;
    for (size_t k = 1; k < threads; ++k)
        workers.emplace_back(work);
    work();
    // The workers use this function's locals by reference, so they must end before it returns.
    for (std::thread& w : workers)
        w.join();
    return out;
}

namespace {
template <typename Bytes> bool encode(const QString& text, Bytes* out, qsizetype* badAt) {
    Bytes bytes(std::size_t(text.size()), '\0');
    const auto* chars = reinterpret_cast<const char16_t*>(text.constData());
    // The result counts the characters encoded before the first that has no byte. For a text of 5
    // whose third character does not fit it is 2, which is also that character's index.
    const std::size_t held = KVEncodeText(chars, std::size_t(text.size()), bytes.data());
    if (held != std::size_t(text.size())) {
        if (badAt) *badAt = qsizetype(held);
        return false;
    }
    *out = std::move(bytes);
    return true;
}
} // namespace

bool QStringToData(const QString& text, std::string* out, qsizetype* badAt) {
    return encode(text, out, badAt);
}

bool QStringToData(const QString& text, QByteArray* out, qsizetype* badAt) {
    return encode(text, out, badAt);
}

bool IsDataText(const QString& text) {
    for (QChar c : text)
        if (KVByteFromChar(c.unicode()) < 0) return false;
    return true;
}
