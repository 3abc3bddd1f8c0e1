/*
 * Turns the argument list into a file name and a few flags, and answers requests for help or the
 * version. ParseCommandLine sorts the arguments and hands each to ParseParam, which keeps the file
 * name and splash flag in the object but sets the other two switches in globals. InfoRequest
 * stands apart: it reads the raw list and changes nothing.
 */
#include "app/CVorelCommandLineInfo.h"

#include "platform/VorelFlags.h"

#ifndef VOREL_VERSION_MAJOR
#define VOREL_VERSION_MAJOR 1
#define VOREL_VERSION_MINOR 0
#endif

void CVorelCommandLineInfo::ParseParam(const QString& param, bool isSwitch, bool) {
    if (!isSwitch) {
        const bool splash = m_bShowSplash;
        // The first plain argument wins: of "a.vrp b.vrp" the second is dropped.
        if (m_strFileName.isEmpty()) m_strFileName = param;
        m_bShowSplash = splash;
        return;
    }
    if (param.compare(QLatin1String("quiet"), Qt::CaseInsensitive) == 0)
        m_bShowSplash = false;
    else if (param.compare(QLatin1String("DS"), Qt::CaseInsensitive) == 0)
        gSwitchDS = 1;
    else if (param.compare(QLatin1String("wizardNP"), Qt::CaseInsensitive) == 0)
        gSwitchWizardNP = 1;
}

void CVorelCommandLineInfo::ParseCommandLine(const QStringList& arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString a = arguments[i];
        // A lone "-" has size 1 and so counts as a file name, while "-quiet" and "--quiet" both
        // reach ParseParam as "quiet".
        const bool isSwitch = a.size() > 1 && a.startsWith(QLatin1Char('-'));
        if (isSwitch) {
            a.remove(0, 1);
            if (a.startsWith(QLatin1Char('-'))) a.remove(0, 1);
        }
        ParseParam(a, isSwitch, i == arguments.size() - 1);
    }
}

// The first request in the list decides, so "--help --version" gives the help text.
QString CVorelCommandLineInfo::InfoRequest(const QStringList& arguments) {
    for (const QString& a : arguments) {
        if (a == QLatin1String("--version"))
            return QStringLiteral("Orevane %1.%2\n")
                .arg(VOREL_VERSION_MAJOR)
                .arg(VOREL_VERSION_MINOR);
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            return QStringLiteral(
                "Usage: vorel [-quiet] [-DS] [-wizardNP] [FILE]\n"
                "Starts Orevane, the decision-tree workbench, and opens FILE: a project (.vrp),\n"
                "the project of a data file (.vrd), or a text file (.txt, .csv, .asc) to import.\n"
                "\n"
                "  -quiet     start without the start-up picture\n"
                "  -DS        let the import wizard offer Finish early\n"
                "  -wizardNP  run the objects-to-mine wizard on the project opened\n"
                "  --help     print this text and exit\n"
                "  --version  print the version and exit\n"
                "Switches are matched in any letter case; others are ignored.\n");
    }
    return QString();
}
