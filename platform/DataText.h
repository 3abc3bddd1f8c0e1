#pragma once
// The one crossing between the data's 8-bit text (as cstr and every file hold it) and the
// user interface's QString. A text the data cannot hold is refused, never cut or replaced:
// the caller tells the user.
#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

QString DataToQString(const char* text); // null reads as empty
QString DataToQString(const char* text, qsizetype length);
QString DataToQString(const std::string& text);
// Pieces of data text joined into one QString, decoded on several threads: for texts of
// hundreds of megabytes.
QString DataBlocksToQString(const std::vector<std::string>& blocks);
inline QString DataToQString(const QByteArray& text) {
    return DataToQString(text.constData(), text.size());
}
// A message of data text that holds file names (the file system's bytes, not data text): each
// of those is shown as the file system names it, the rest as data text.
QString MessageToQString(const char* text, const std::vector<std::string>& fileNames);

// False, with `out` untouched and `badAt` the index of the first character the data cannot
// hold, when the text is not all in the data's character set.
bool QStringToData(const QString& text, std::string* out, qsizetype* badAt = nullptr);
bool QStringToData(const QString& text, QByteArray* out, qsizetype* badAt = nullptr);
bool IsDataText(const QString& text);
