#pragma once
// The runners of the import wizard: the New Project wizard and the shorter one for a text file
// handed to File/Open; on Finish they convert the source into a new data file.
#include <QString>
#include <functional>

class CImportWizard;
class CWizard;
class CProjectDocument;

namespace ImportRunners {
struct Result {
    QString dataPath; // empty unless the conversion succeeded
    QString conceptName;
    int build = 0;
};

bool RunImportWizard(CProjectDocument& doc, Result* result);
bool ImportDataFile(CProjectDocument& doc, const QString& path, Result* result);
// The objects-to-mine wizard over the opened project's setup: false when cancelled.
bool RunObjectsToMineWizard(CProjectDocument& doc, int* build);
// Runs a prepared objects-to-mine sheet: 1 when it ended with Finish (tests drive it).
using MineDriver = std::function<int(CWizard& sheet)>;
MineDriver SetMineDriver(MineDriver driver);

// Runs a prepared sheet: 1 when it ended with Finish. The default shows it modally; tests
// drive it through its buttons instead.
using SheetDriver = std::function<int(CImportWizard& sheet)>;
SheetDriver SetSheetDriver(SheetDriver driver);

// Gives the document the wizards (called once at start-up).
void InstallImportHooks();
} // namespace ImportRunners
