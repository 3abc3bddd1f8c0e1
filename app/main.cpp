#include <QApplication>

#include "app/CVorelApp.h"
#include "app/platform/CProfileFile.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orevane"));
    QApplication::setQuitOnLastWindowClosed(true);
    CProfileFile::SetApplicationPath(CProfileFile::DefaultApplicationPath());
    CVorelApp app;
    QStringList args = QApplication::arguments();
    args.removeFirst();
    if (!app.InitInstance(args)) return 1;
    return QApplication::exec();
}
