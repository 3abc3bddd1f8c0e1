#include "platform/DataText.h"

#include <cstring>

#include "util/KVCharset.h"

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

namespace {
template <typename Bytes> bool encode(const QString& text, Bytes* out, qsizetype* badAt) {
    Bytes bytes(std::size_t(text.size()), '\0');
    const auto* chars = reinterpret_cast<const char16_t*>(text.constData());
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
