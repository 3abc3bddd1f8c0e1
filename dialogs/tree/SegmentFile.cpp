/*
 * Checks the target path, writes the text through CSafeFileWriter and turns an error number into a
 * message for the user. WriteSegmentFile shows nothing itself: its answer is meant to be handed to
 * FileErrorText with the same path, which picks a string id and fills in the name.
 */
#include "dialogs/tree/SegmentFile.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "dialogs/tree/TreeDialogIds.h"
#include "platform/CSafeFileWriter.h"
#include "platform/DataExchange.h"
#include "platform/VorelResources.h"

int WriteSegmentFile(const std::string& path, const std::string& text) {
    if (path.empty()) return ENOENT;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return EISDIR;
        // A file the user may not write is not replaced behind its back.
        if (!S_ISREG(st.st_mode) || ::access(path.c_str(), W_OK) != 0) return EACCES;
    }
    CSafeFileWriter writer(path);
    // errno keeps its old value when a call fails without setting it, so it is cleared first. EIO
    // stands in for a cause left at 0, because 0 would be read as success.
    errno = 0;
    if (!writer.Begin()) return errno ? errno : EIO;
    writer.Stream().write(text.data(), std::streamsize(text.size()));
    errno = 0;
    if (!writer.Commit(false)) return errno ? errno : EIO;
    return 0;
}

QString FileErrorText(int error, const QString& path) {
    RegisterTreeDialogTexts();
    unsigned id = TreeDialogIds::FileGeneric;
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        id = TreeDialogIds::FileAccessDenied;
        break;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
        id = TreeDialogIds::FileBadPath;
        break;
    case EISDIR:
        id = TreeDialogIds::FileIsFolder;
        break;
    case ENOSPC:
    case EDQUOT:
        id = TreeDialogIds::FileDiskFull;
        break;
    default:
        break;
    }
    return FormatMessage(VorelRes::String(id), {path});
}
