// One QApplication and a private profile for every GUI test of the program (linked by
// kv_add_test_folder(NAME APP ...)).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "platform/BuiltinResources.h"
#include "platform/CProfileFile.h"
#include "platform/VorelResources.h"

namespace {
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // rather than locals of SetUp.
        static int argc = 1;
        static char name[] = "vorel_test";
        static char* argv[] = {name, nullptr};
        // Qt picks its platform plugin while QApplication is constructed, so this must come first;
        // offscreen needs no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
        dir = new QTemporaryDir;
        CProfileFile::SetApplicationPath(dir->filePath(QStringLiteral("vorel.ini")));
        RegisterShellResources();
        VorelRes::InstallLibraryHook();
    }
    void TearDown() override {
        delete dir;
        delete app;
    }
    QApplication* app = nullptr;
    QTemporaryDir* dir = nullptr;
};
// Registered during static initialization, before the tests run; googletest owns the object and
// deletes it.
const auto* gEnv = ::testing::AddGlobalTestEnvironment(new AppEnvironment);
} // namespace
