/*
 * Builds the import wizard's sheets, runs them and, after Finish, converts the chosen source into
 * a new data file. RunImportWizard offers the full set of pages, while ImportDataFile opens a
 * given text file itself and starts at the delimited-text page; both end in convert, which fills
 * the Result. While either sheet runs, ImportChecks holds a test for open projects that refers to
 * the document, so it is removed afterwards. InstallImportHooks hands the runners to
 * CProjectDocument.
 */
#include "dialogs/import/ImportRunners.h"

#include <QFile>
#include <QFileInfo>
#include <exception>
#include <memory>

#include "data/KVAttributeArray.h"
#include "data/KVError.h"
#include "dialogs/import/CConvertAttributes.h"
#include "dialogs/import/CConvertDParameters.h"
#include "dialogs/import/CConvertFLParameters.h"
#include "dialogs/import/CConvertFile.h"
#include "dialogs/import/CConvertOutput.h"
#include "dialogs/import/CConvertType.h"
#include "dialogs/import/CImportWizard.h"
#include "dialogs/import/CInitPrefAttributes.h"
#include "dialogs/import/ImportChecks.h"
#include "dialogs/import/ImportIds.h"
#include "engine/KVIndMotor.h"
#include "import/KVDBConversion.h"
#include "import/KVDBImport.h"
#include "import/KVImportFactory.h"
#include "import/text/KVTextCharset.h"
#include "import/text/KVTextDatabase.h"
#include "import/text/KVTextImport.h"
#include "platform/CDocTemplate.h"
#include "platform/CProgressDlg.h"
#include "platform/CProjectDocument.h"
#include "platform/CPrompt.h"
#include "platform/CWizard.h"
#include "platform/DataText.h"
#include "platform/ErrorReport.h"
#include "platform/VorelResources.h"
#include "project/KVProject.h"

namespace ImportRunners {
namespace {
// The static is created on first use and returned by reference, so SetSheetDriver can exchange it.
// An empty driver means the sheet is shown modally.
SheetDriver& driver() {
    static SheetDriver d;
    return d;
}

int runSheet(CImportWizard& sheet) {
    if (const SheetDriver& d = driver()) {
        // DoModal is not called on this path, so the sheet is prepared here before the driver gets
        // it.
        sheet.Prepare();
        return d(sheet);
    }
    return sheet.DoModal();
}

// Called back by the conversion with the dialog as an untyped pointer; returns 0 once the user has
// cancelled, otherwise 1.
int importProgress(int percent, void* dialog) {
    auto* progress = static_cast<CProgressDlg*>(dialog);
    progress->SetPos(percent);
    return progress->CheckCancel() ? 0 : 1;
}

// Returns the page with its own type, so that a runner can still read it after the sheet has run,
// as convert does with m_build.
template <class Page> Page* addPage(CImportWizard& sheet) {
    auto* page = new Page;
    page->SetSheet(&sheet);
    sheet.AddPage(page);
    return page;
}

// The open projects' files: a new project must not be written over one of them.
void watchOpenProjects(CProjectDocument& doc) {
    // The test keeps a reference to the document, so it must not outlive the runner that set it.
    ImportChecks::SetOpenProjectTest([&doc](const QString& path) {
        CDocTemplate* t = doc.GetDocTemplate();
        if (!t) return false;
        const QString wanted = CDocTemplate::CanonicalPath(path);
        for (CDocument* d : t->Documents()) {
            // A document without a path has no file that could be overwritten.
            if (d->GetPathName().isEmpty()) continue;
            const QString project = CDocTemplate::CanonicalPath(d->GetPathName());
            // Both the project file and the file of the same name with the extension vrd are
            // protected: an open sales.vrp also refuses sales.vrd.
            if (project == wanted ||
                CDocTemplate::CanonicalPath(ImportChecks::WithExtension(project, "vrd")) == wanted)
                return true;
        }
        return false;
    });
}

// The conversion on Finish; everything it throws is reported.
void convert(CProjectDocument& doc, CImportWizard& sheet, const CConvertOutput* output,
             KVError& errors, Result* result) {
    KVDBImport* importer = sheet.Importer();
    // The result then stays empty, which the runners return as false.
    if (!importer) return;
    CProgressDlg progress(0);
    progress.Create(nullptr, 0);
    progress.SetText(VorelRes::StringItem(ImportIds::ProgressSteps, 0));
    result->conceptName = DataToQString(importer->getConcept());
    result->build = output ? output->m_build : 0;
    // Declared outside the protected block so that the clean-up after an exception can still
    // destroy it.
    std::unique_ptr<KVDBConversion> conversion;
    bool dictionaryGiven = false;
    const bool ran = RunProtected([&] {
        conversion.reset(KVCreateDBConversion(importer, importProgress, &progress, &errors));
        if (!conversion) {
            // The general message is the last resort, for when there is no conversion and the
            // error list has nothing to tell either.
            if (!ReportErrorList(&errors) && !errors.hasError())
                Prompt::MessageBoxId(ImportIds::ImportFailed, Prompt::OK, Prompt::Exclamation);
            importer->closeDB();
            return;
        }
        int failed = conversion->CompleteAttributeArray();
        ReportErrorList(&errors);
        if (failed == 0) {
            // The document gets its own copy, because the importer keeps the array it was made
            // from.
            doc.SetDictionary(new KVAttributeArray(*importer->getAttributeArray()));
            dictionaryGiven = true;
            progress.SetText(VorelRes::StringItem(ImportIds::ProgressSteps, 3));
            failed = conversion->CreateDataFile(importer->getNewDataFilePath());
            ReportErrorList(&errors);
        }
        // The conversion was built on the importer, so it goes before the importer's database is
        // closed.
        conversion.reset();
        const int closed = importer->closeDB();
        if (failed == 0) {
            // A failure on closing counts only if nothing failed earlier; the first failure code
            // is kept.
            failed = closed;
            ReportErrorList(&errors);
        }
        // Set last, since a path that is not empty is the runners' sign of success.
        if (failed == 0) result->dataPath = QFile::decodeName(importer->getNewDataFilePath());
    });
    if (!ran) {
        // After an exception the document must not keep a dictionary whose data file was not
        // completed, so it is taken back if it had been given.
        conversion.reset();
        if (dictionaryGiven) doc.SetDictionary(nullptr);
        result->dataPath.clear();
    }
    progress.DestroyWindow();
}
} // namespace

static MineDriver& mineDriver() {
    static MineDriver d;
    return d;
}

MineDriver SetMineDriver(MineDriver d) {
    // The moved-from static is assigned at once in the next line. The old driver is returned so
    // that the caller can put it back.
    MineDriver old = std::move(mineDriver());
    mineDriver() = std::move(d);
    return old;
}

bool RunObjectsToMineWizard(CProjectDocument& doc, int* build) {
    *build = 0;
    KVProject* project = doc.GetProject();
    KVIndMotor* motor = project ? project->GetMotor() : nullptr;
    // Without a project, motor and preferences there is nothing to edit; no sheet is shown and the
    // build value stays 0.
    if (!motor || !motor->getPreferences()) return false;
    bool ok = false;
    RunProtected([&] {
        CWizard sheet(ImportIds::ImportCaption, nullptr, 0);
        auto* page = new CInitPrefAttributes(project->GetDataBase(), motor->getPreferences());
        page->SetSheet(&sheet);
        sheet.AddPage(page);
        sheet.SetWizardMode();
        int finished = 0;
        if (const MineDriver& d = mineDriver()) {
            sheet.Prepare();
            finished = d(sheet);
        } else {
            finished = sheet.DoModal();
        }
        // Any ending other than Finish, and an exception too, leaves ok false.
        if (finished != 1) return;
        *build = page->m_build;
        ok = true;
    });
    return ok;
}

SheetDriver SetSheetDriver(SheetDriver d) {
    SheetDriver old = std::move(driver());
    driver() = std::move(d);
    return old;
}

bool RunImportWizard(CProjectDocument& doc, Result* result) {
    *result = {};
    // An earlier dictionary is dropped before the wizard starts, so a cancelled run leaves the
    // document without one.
    doc.SetDictionary(nullptr);
    KVError errors;
    bool finished = false;
    // Anything thrown while the pages run is reported and ends the wizard without a project.
    RunProtected([&] {
        CImportWizard sheet(ImportIds::ImportCaption, &errors);
        addPage<CConvertType>(sheet);
        addPage<CConvertFile>(sheet);
        addPage<CConvertOdbc>(sheet);
        addPage<CConvertTable>(sheet);
        addPage<CConvertDParameters>(sheet);
        addPage<CConvertFLParameters>(sheet);
        addPage<CConvertAttributes>(sheet);
        auto* output = addPage<CConvertOutput>(sheet);
        addPage<CConvertProject>(sheet);
        watchOpenProjects(doc);
        if (runSheet(sheet) != 1) return;
        finished = true;
        // Runs inside the block because the importer is reached through the sheet and the build
        // choice through its output page.
        convert(doc, sheet, output, errors, result);
    });
    // Reached after an exception as well, since RunProtected reports it and returns.
    ImportChecks::SetOpenProjectTest({});
    return finished && !result->dataPath.isEmpty();
}

bool ImportDataFile(CProjectDocument& doc, const QString& path, Result* result) {
    *result = {};
    doc.SetDictionary(nullptr);
    KVError errors;
    bool finished = false;
    RunProtected([&] {
        CImportWizard sheet(ImportIds::ImportCaption, &errors);
        auto* text = addPage<CConvertDParameters>(sheet);
        addPage<CConvertAttributes>(sheet);
        auto* output = addPage<CConvertOutput>(sheet);
        addPage<CConvertProject>(sheet);
        // This sheet has no type page, so the kind is chosen here; it must come before the
        // importer is fetched.
        if (!sheet.SelectSourceType(kImportText)) return;
        const QByteArray source = QFile::encodeName(QFileInfo(path).absoluteFilePath());
        KVDBImport* importer = sheet.Importer();
        importer->setOldDatabasePath(source.constData());
        const int failed = importer->openFile(source.constData());
        // A comma-separated file is read with commas; any other text file with tabs.
        const bool csv = QFileInfo(path).suffix().compare("csv", Qt::CaseInsensitive) == 0;
        const int charset = KVFileLooksLikeUtf8(source.constData()) ? kKVUtf8Charset : 1;
        // Only the last extension counts, in either case: DATA.CSV gets a comma and a final 0,
        // while data.csv.txt gets a tab and a final 1.
        const KVImportParameters preset{csv ? "," : "\t", '"', '.', 16, 1, charset, csv ? 0 : 1};
        // The cast relies on kImportText having been selected above.
        if (!failed)
            static_cast<KVTextImport*>(importer)->getTextImportDatabase()->setImportParameters(
                preset);
        if (failed) {
            ReportFileErrors(&errors, path);
            return;
        }
        ReportErrorList(&errors);
        // The page receives the same values as the text database, so that what it starts with
        // matches how the file is read.
        text->SetParameters(preset);
        watchOpenProjects(doc);
        if (runSheet(sheet) != 1) return;
        finished = true;
        convert(doc, sheet, output, errors, result);
    });
    ImportChecks::SetOpenProjectTest({});
    return finished && !result->dataPath.isEmpty();
}

void InstallImportHooks() {
    CProjectDocument::ImportHooks& hooks = CProjectDocument::Hooks();
    hooks.objectsToMine = [](CProjectDocument& doc, int* build) {
        return RunObjectsToMineWizard(doc, build);
    };
    hooks.importWizard = [](CProjectDocument& doc, QString* dataFile, QString* conceptName,
                            int* build) {
        // The outputs are written even when the wizard returns false; the data path is then empty.
        Result r;
        const bool ok = RunImportWizard(doc, &r);
        *dataFile = r.dataPath;
        *conceptName = r.conceptName;
        *build = r.build;
        return ok;
    };
    hooks.importDataFile = [](CProjectDocument& doc, const QString& source, QString* dataFile,
                              QString* conceptName, int* build) {
        Result r;
        const bool ok = ImportDataFile(doc, source, &r);
        *dataFile = r.dataPath;
        *conceptName = r.conceptName;
        *build = r.build;
        return ok;
    };
}
} // namespace ImportRunners
