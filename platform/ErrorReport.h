#pragma once
#include <exception>
#include <functional>

#include <QString>

class KVError;

// Shows what an operation collected, then empties the collector: the marked first error
// alone (answer 1), else every message in one box (answer 0); nothing when it is empty.
int ReportErrorList(KVError* errors);
// Shows what an operation on a file collected followed by the file's path, and empties the
// collector; the path is shown as the file system names it.
void ReportFileErrors(KVError* errors, const QString& path);
// Shows a file message of the data's table (KVFileError's codes) naming the file's path.
void ReportFileError(int code, const QString& path);
// Shows an exception's own message (at most 255 characters) with the exclamation icon.
void ReportException(const std::exception& e);

// The protected block around long operations: a library exception is shown with its own
// message; anything else is shown as "Unknown error." when catchAll is set, else passed on.
// Answers false when the operation was stopped by an exception.
bool RunProtected(const std::function<void()>& operation, bool catchAll = true);
