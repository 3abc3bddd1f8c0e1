#include "app/CVorelCommandLineInfo.h"

#include "app/VorelFlags.h"

void CVorelCommandLineInfo::ParseParam(const QString& param, bool isSwitch, bool) {
    if (!isSwitch) {
        const bool splash = m_bShowSplash;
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
        const bool isSwitch = a.size() > 1 && a.startsWith(QLatin1Char('-'));
        if (isSwitch) {
            a.remove(0, 1);
            if (a.startsWith(QLatin1Char('-'))) a.remove(0, 1);
        }
        ParseParam(a, isSwitch, i == arguments.size() - 1);
    }
}
