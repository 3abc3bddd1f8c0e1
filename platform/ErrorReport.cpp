/*
 * Turns collected errors, file error codes and exceptions into message boxes. The two reporters
 * that take a collector share takeMessages, which builds the text and drains the collector in one
 * go, so reporting twice shows the messages once. RunProtected wraps an operation, hands a
 * std::exception to ReportException and answers whether the operation ran to its end.
 */
#include "platform/ErrorReport.h"

#include <QDir>

#include "data/KVError.h"
#include "data/KVFileError.h"
#include "platform/CPrompt.h"
#include "platform/CommandIds.h"
#include "platform/DataText.h"

namespace {
// What the collector holds as one text (the marked first error alone), then emptied; `fatal`
// tells whether it was that marked error.
QString takeMessages(KVError* errors, bool* fatal) {
    KVStrList& messages = errors->getMessages();
    std::vector<std::string> files;
    for (int32_t i = 0; i < errors->getFileNames().getCount(); ++i)
        files.emplace_back(errors->getFileNames()[i]);
    const int first = errors->getFatal();
    *fatal = first != 0;
    QString text;
    if (first != 0) {
        // The mark counts from 1, with 0 for no marked error: 3 picks messages[2]. A mark outside
        // the list leaves the text empty while fatal is still set.
        if (first >= 1 && first <= messages.getCount())
            text = MessageToQString(messages[first - 1], files);
    } else {
        for (int32_t i = 0; i < messages.getCount(); ++i) {
            if (i) text += QLatin1String("\r\n");
            text += MessageToQString(messages[i], files);
        }
    }
    errors->clear();
    errors->setFatal(0);
    return text;
}
} // namespace

int ReportErrorList(KVError* errors) {
    if (!errors) return 0;
    // Must be read before takeMessages, which clears both the messages and the mark.
    const bool any = errors->getFatal() != 0 || errors->getMessages().getCount() > 0;
    bool fatal = false;
    const QString text = takeMessages(errors, &fatal);
    if (any) Prompt::MessageBox(text);
    return fatal ? 1 : 0;
}

void ReportFileErrors(KVError* errors, const QString& path) {
    bool fatal = false;
    // A null collector, or one without messages, still brings up a box, with the path alone.
    QString text = errors ? takeMessages(errors, &fatal) : QString();
    if (!text.isEmpty()) text += QLatin1Char('\n');
    Prompt::MessageBox(text + QDir::toNativeSeparators(path), Prompt::OK, Prompt::Exclamation);
}

void ReportFileError(int code, const QString& path) {
    // The file's name is the file system's, not data text: it is put in after decoding.
    const QString text = DataToQString(KVFindErrorMessage(KVFileError::_sArrayError, code));
    QString shown = text;
    // Only the first marker takes the path, and at + 2 skips its two characters. A text without
    // one gets the path on a line of its own.
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        shown = text.left(at) + QDir::toNativeSeparators(path) + text.mid(at + 2);
    else
        shown = text + QLatin1Char('\n') + QDir::toNativeSeparators(path);
    Prompt::MessageBox(shown.replace(QLatin1String("%%"), QLatin1String("%")), Prompt::OK,
                       Prompt::Exclamation);
}

void ReportException(const std::exception& e) {
    const char* what = e.what();
    Prompt::MessageBox(DataToQString(what).left(255), Prompt::OK, Prompt::Exclamation);
}

bool RunProtected(const std::function<void()>& operation, bool catchAll) {
    try {
        operation();
        return true;
    } catch (const std::exception& e) {
        ReportException(e);
    } catch (...) {
        // Passes the original exception on unchanged, so the caller gets no answer in this case.
        if (!catchAll) throw;
        Prompt::MessageBoxId(Ids::UnknownError);
    }
    return false;
}
