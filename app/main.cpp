/*
 * Starts the program: answers information requests, loads the profile, builds the application
 * object, installs dialogs and window factories, then runs the event loop. The installing calls
 * come before InitInstance, so that they are in place when it handles the command line.
 */
#include <QApplication>
#include <QIcon>

#include <cstdio>

#include "app/CVorelApp.h"
#include "app/CVorelCommandLineInfo.h"
#include "app/RegisterProjectWindows.h"
#include "dialogs/import/ImportRunners.h"
#include "dialogs/objects/CObjectDlg.h"
#include "dialogs/options/TreeOptionsPart.h"
#include "dialogs/tree/TreeDialogs.h"
#include "platform/CProfileFile.h"
#include "windows/browser/CBrowserWindows.h"
#include "windows/chart/RegisterChartWindows.h"
#include "windows/rules/RegisterRulesWindows.h"
#include "windows/whatif/CWhatIfDlg.h"

int main(int argc, char** argv) {
    // --help and --version answer before anything starts, without a display.
    QStringList raw;
    // Converted by hand because QApplication::arguments() needs the application object, which does
    // not exist yet.
    for (int i = 1; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    if (const QString info = CVorelCommandLineInfo::InfoRequest(raw); !info.isEmpty()) {
        std::fputs(info.toLocal8Bit().constData(), stdout);
        return 0;
    }
    QApplication qapp(argc, argv);
    CVorelApp::SetUpApplication();
    // This also loads the profile, so its entries are there before CVorelApp is built.
    CProfileFile::SetApplicationPath(CProfileFile::DefaultApplicationPath());
    CVorelApp app;
    ImportRunners::InstallImportHooks();
    InstallObjectDialogs();
    TreeDialogs::Install();
    TreeOptionsPart::Install();
    InstallBrowserWindows();
    // Qt has already taken out the options it handles itself; the program name is dropped next.
    QStringList args = QApplication::arguments();
    args.removeFirst();
    RegisterProjectWindows();
    InstallWhatIf();
    RegisterRulesWindows();
    RegisterChartWindows();
    // A failed start ends with exit code 1 without entering the event loop.
    if (!app.InitInstance(args)) return 1;
    return QApplication::exec();
}
