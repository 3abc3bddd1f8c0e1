#pragma once
// A segment saved as a text file: its bytes as they are (lines end with carriage return and
// line feed, none after the last; the data's 8-bit text unchanged), written to a new file that
// then takes the chosen name, so a failed write leaves an existing file whole.
#include <QString>
#include <string>

// 0 when written, else the error number of the failing step (EISDIR for a folder, EACCES for a
// file that may not be written).
int WriteSegmentFile(const std::string& path, const std::string& text);
// The message of a failed write of the file.
QString FileErrorText(int error, const QString& path);
