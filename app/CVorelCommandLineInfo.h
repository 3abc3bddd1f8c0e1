#pragma once
#include <QString>
#include <QStringList>

// The command line: a file to open and the switches "quiet", "DS" and "wizardNP" in any letter
// case. Switches begin with '-' (a '/' begins a path here); any other switch is ignored.
class CVorelCommandLineInfo {
public:
    void ParseParam(const QString& param, bool isSwitch, bool isLast);
    void ParseCommandLine(const QStringList& arguments); // without the program name

    QString m_strFileName;
    bool m_bShowSplash = true;

    // The text that "--help" (or "-h") or "--version" asks for, to print before anything
    // starts; empty when the command line asks for neither.
    static QString InfoRequest(const QStringList& arguments);
};
