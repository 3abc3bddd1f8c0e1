/*
 * Decides whether the import may go on and under which path the new data file is created.
 * NameDataFileOnFinish derives the path from the source, FinishProject from the name the user
 * gave; both refuse a project that is open before the importer receives a path. The test for open
 * projects is one function shared by the whole program and set through SetOpenProjectTest.
 */
#include "dialogs/import/ImportChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "dialogs/import/ImportIds.h"
#include "import/KVDBImport.h"
#include "platform/CPrompt.h"
#include "platform/DataExchange.h"
#include "platform/DataText.h"
#include "platform/VorelResources.h"

namespace ImportChecks {
namespace {
// Created on first use, so it can be set or asked at any point of the program's start.
OpenProjectTest& openTest() {
    static OpenProjectTest test;
    return test;
}
// True means refused, and the user has then already been told.
bool refuseOpen(const QString& path) {
    if (!IsOpenProject(path)) return false;
    Prompt::MessageBox(
        FormatMessage(VorelRes::String(ImportIds::ProjectIsOpen), {QDir::toNativeSeparators(path)}),
        Prompt::OK, Prompt::Exclamation);
    return true;
}
bool giveDataPath(KVDBImport* importer, const QString& dataPath) {
    // The encoded bytes live only until this statement ends.
    importer->setNewDataFilePath(QFile::encodeName(dataPath).constData());
    return true;
}
bool askReplace(const QString& path) {
    const QString text = VorelRes::String(ImportIds::ReplaceFile)
                             .replace(QLatin1String("%1"), QDir::toNativeSeparators(path));
    return Prompt::MessageBox(text, Prompt::YesNo) == Prompt::IdYes;
}
} // namespace

// Looks no further than the shorter of the two counts. An importer without objects gets the
// message too.
unsigned ObjectsMayBeLeft(const KVDBImport& importer) {
    for (int32_t i = 0; i < importer.getAttCount() && i < importer.getIncludeCount(); ++i)
        if (importer.isIncluded(i)) return 0;
    return ImportIds::NothingMined;
}

void SetOpenProjectTest(OpenProjectTest test) {
    openTest() = std::move(test);
}

// Until a test has been set, no project counts as open. Both the project and the data file name
// are tried, so either one being open is enough.
bool IsOpenProject(const QString& path) {
    const OpenProjectTest& test = openTest();
    return test && (test(WithExtension(path, "vrp")) || test(WithExtension(path, "vrd")));
}

// Replaces the last suffix only: "a.b.txt" becomes "a.b.vrp". In ".profile" the suffix is the
// whole name, so it is kept and gives ".profile.vrp"; "sales." loses its dot first and gives
// "sales.vrp".
QString WithExtension(const QString& path, const char* extension) {
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    QString base = path;
    if (!suffix.isEmpty() && !info.fileName().startsWith('.' + suffix))
        base.chop(suffix.size() + 1);
    else if (path.endsWith('.'))
        base.chop(1);
    return base + '.' + QLatin1String(extension);
}

// "old/../shop.vrp" with the source "C:/data/sales.txt" gives "C:/data/shop.vrp".
QString ResolveProjectName(const QString& name, const QString& sourcePath) {
    if (QDir::isAbsolutePath(name)) return QDir::cleanPath(name);
    return QDir::cleanPath(QFileInfo(sourcePath).absoluteDir().filePath(name));
}

bool NameDataFileOnFinish(KVDBImport* importer) {
    const QString source = QFile::decodeName(importer->getOldDatabasePath());
    if (source.isEmpty()) {
        Prompt::MessageBoxId(ImportIds::GiveFileName, Prompt::OK, Prompt::Exclamation);
        return false;
    }
    // The source "C:/data/sales.txt" is tested as "sales.vrp" and handed on as "sales.vrd" in the
    // same folder.
    const QString project = WithExtension(QFileInfo(source).absoluteFilePath(), "vrp");
    if (refuseOpen(project)) return false;
    return giveDataPath(importer, WithExtension(project, "vrd"));
}

bool FinishProject(KVDBImport* importer, const ProjectChoice& choice, QString* restore) {
    if (choice.name.trimmed().isEmpty()) {
        Prompt::MessageBoxId(ImportIds::GiveFileName, Prompt::OK, Prompt::Exclamation);
        return false;
    }
    const QString source = QFile::decodeName(importer->getOldDatabasePath());
    const QString project = ResolveProjectName(choice.name, source);
    if (refuseOpen(project)) return false;
    // A name that came from the save dialog and was not edited since is taken without a question
    // here.
    if ((choice.notBrowsed || choice.name != choice.remembered) && QFileInfo::exists(project)) {
        if (!askReplace(project)) {
            if (restore) *restore = choice.remembered;
            return false;
        }
    }
    const QString data = WithExtension(project, "vrd");
    if (QFileInfo::exists(data) && !askReplace(data)) return false;
    return giveDataPath(importer, data);
}
} // namespace ImportChecks
