#pragma once
// What the objects, output and project pages check before they may be left or finish.
#include <QString>
#include <functional>

class KVDBImport;

namespace ImportChecks {
// 0 when at least one object is mined, else the message id.
unsigned ObjectsMayBeLeft(const KVDBImport& importer);

// Tells whether a path is a project (or its data file) open in the program; the runner sets it.
using OpenProjectTest = std::function<bool(const QString& path)>;
void SetOpenProjectTest(OpenProjectTest test);
bool IsOpenProject(const QString& path);

QString WithExtension(const QString& path, const char* extension);
// A relative project name is taken in the source's folder.
QString ResolveProjectName(const QString& name, const QString& sourcePath);

// Finishing without the project page: the data file is named after the source. An existing
// data file is replaced only when the new one is complete (the conversion renames over it).
bool NameDataFileOnFinish(KVDBImport* importer);

struct ProjectChoice {
    QString name;           // as typed or browsed
    QString remembered;     // the name as last exchanged
    bool notBrowsed = true; // the name was not chosen through the save dialog
};
// The project page's Finish: asks about replacing existing files (nothing is removed here),
// refuses an open project; on success the importer has the data file's path. `restore` gets
// the name to put back into the field when the user said No.
bool FinishProject(KVDBImport* importer, const ProjectChoice& choice, QString* restore);
} // namespace ImportChecks
