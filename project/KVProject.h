// The in-memory model of one open project: the data base over its data file, the engine, the
// named setups and trees, the results and pictures, the display defaults, the six window fonts
// and the error collector; it reads and writes the project file section by section.
#pragma once

#include <cstdint>

#include "data/KVTreePreferences.h"
#include "graph/KVFontStyle.h"
#include "util/KVStrList.h"
#include "util/T_KVList.h"
#include "util/T_KVPtrList.h"
#include "util/cstr.h"

class KVAttributeArray;
class KVBinStream;
class KVDataBase;
class KVError;
class KVIndMotor;
class KVIndNode;
class KVIndPreferences;
class KVIndTree;
class KVPictureRecord;
class KVProjectProgress;
class KVProjectPrompt;
class KVReport;
class KVWindowLayouts;

class KVProject {
public:
    // Codes of the project file besides those of the records it holds.
    enum Code {
        kOk = 0,
        kWriteFailed = 1,
        kNoDataFile = 1,
        kReadFailed = 2,
        kTooLong = 3,      // a string above the limit, or a layout block of another version
        kBadData = 4,      // a tag that does not match, a negative length or count, a damaged setup
        kEngineFailed = 3, // the engine could not start
        kNoPictureReader = 5,
    };
    enum Font {
        kProjectFont,
        kObjectsFont,
        kRecordsFont,
        kModelsFont,
        kResultsFont,
        kPicturesFont
    };
    static constexpr int kFontCount = 6;
    static constexpr int kFileVersion = 4;
    static const char kTag[];

    KVProject();
    KVProject(const KVProject&) = delete;
    KVProject& operator=(const KVProject&) = delete;
    ~KVProject();

    // Progress display and prompt of the program; either may be null.
    void SetServices(KVProjectProgress* progress, KVProjectPrompt* prompt);

    // A new project over a freshly written data file; takes the dictionary in every case.
    // 0, the data base's code, or 3 when the engine cannot start.
    int Create(const char* dataFile, KVAttributeArray* dictionary, const char* conceptName);
    // The header of an opened project (the sections follow); layouts receive the window-layout
    // block and may be null. 0 or the header's code.
    int Open(const char* path, KVBinStream& in, KVWindowLayouts* layouts);

    // The whole project file. Load opens a regular file and reads every section, and hands
    // the layout block to layouts only when all was read; a failure leaves the file and the
    // layouts as they were (the caller deletes the project). Save writes a complete file
    // beside path and only then moves the old file to its backup name and the new one in.
    int Load(const char* path, KVWindowLayouts* layouts);
    int Save(const char* path, const KVWindowLayouts* layouts);

    // After a failed open: the marked message names the file at fault and says what is wrong
    // with it (cut short for a failed read, else damaged), the former marked message after it.
    void ReportOpenFailure(int code);

    // Sections, in the file's order. A failed reader leaves the project as it was.
    int WriteHeader(KVBinStream& out, const KVWindowLayouts* layouts);
    int ReadHeader(KVBinStream& in, KVWindowLayouts* layouts);
    int WriteSetups(KVBinStream& out);
    int ReadSetups(KVBinStream& in);
    int WriteTrees(KVBinStream& out);
    int ReadTrees(KVBinStream& in);
    int WriteResults(KVBinStream& out);
    int ReadResults(KVBinStream& in);
    int WritePictures(KVBinStream& out);
    int ReadPictures(KVBinStream& in);

    // Setups.
    // A new option record over the objects, its object to analyze taken from the last setup
    // (or the last object); not added.
    KVIndPreferences* NewSetupPreferences(const T_KVList<int32_t>* objects) const;
    void AddSetup(KVIndPreferences* setup, const char* name);
    int32_t GetSetupCount() const { return m_setups.getCount(); }
    KVIndPreferences* GetSetup(int32_t i) const { return m_setups[i]; }
    const char* GetSetupName(int32_t i) const { return m_setupNames[i]; }
    const KVStrList& GetSetupNames() const { return m_setupNames; }

    // Trees.
    void AddTree(KVIndTree* tree, const char* name);
    void RemoveTree(KVIndTree* tree);
    void RenameTree(KVIndTree* tree, const char* name);
    int IsTreeNameFree(KVIndTree* except, const char* name) const;
    int32_t GetTreeCount() const { return m_trees.getCount(); }
    KVIndTree* GetTree(int32_t i) const { return m_trees[i]; }
    const KVStrList& GetTreeNames() const { return m_treeNames; }

    // Results and pictures carry their own names.
    void AddResult(KVReport* result);
    void RemoveResult(KVReport* result);
    int IsResultNameFree(KVReport* except, const char* name) const;
    void AddPicture(KVPictureRecord* picture);
    void RemovePicture(KVPictureRecord* picture);
    int IsPictureNameFree(KVPictureRecord* except, const char* name) const;
    int32_t GetResultCount() const { return m_results.getCount(); }
    KVReport* GetResult(int32_t i) const { return m_results[i]; }
    int32_t GetPictureCount() const { return m_pictures.getCount(); }
    KVPictureRecord* GetPicture(int32_t i) const { return m_pictures[i]; }

    // Unique names, compared without regard to case.
    void UniqueTreeName(const char* base, cstr* out, int baseFirst) const;
    void UniqueSetupName(const char* base, cstr* out, int baseFirst) const;
    void UniqueResultName(const char* base, cstr* out) const;
    void UniquePictureName(const char* base, cstr* out) const;
    void CopyTreeName(const char* name, cstr* out) const;
    void CopyResultName(const char* name, cstr* out) const;
    void CopyPictureName(const char* name, cstr* out) const;

    // Default thresholds of the Alerters page for a symbolic object: 0, half the majority
    // share and half-way from it to 100, appended to thresholds; answers the majority value,
    // or -1 for another type or a distribution without weight.
    int GetDefaultAlerterThresholds(int32_t object, KVIndNode* node, T_KVList<double>* thresholds);
    static int AlerterThresholds(const T_KVList<double>& distribution,
                                 T_KVList<double>* thresholds);

    // Window fonts: as stored, and as a window shows them (a damaged record gives the default).
    const KVLogFont& GetWindowFont(int i) const { return m_fonts[i]; }
    void SetWindowFont(int i, const KVLogFont& font) { m_fonts[i] = font; }
    KVLogFont GetShownFont(int i) const;
    static KVLogFont DefaultFont(int i);

    KVDataBase* GetDataBase() const { return m_data; }
    KVIndMotor* GetMotor() const { return m_motor; }
    KVError* GetError() const { return m_error; }
    KVTreePreferences* GetDisplayDefaults() { return &m_displayDefaults; }
    const char* GetDataFileName() const { return m_dataFileName.c(); }
    // The save that copied the data file beside a new project file names it here.
    void SetDataFileName(const char* name) { m_dataFileName = name ? name : ""; }
    // The data file the header chose (the expected one, the stored one or a located one).
    const char* GetUsedDataFileName() const { return m_usedDataFile.c(); }
    int GetFileVersion() const { return m_fileVersion; }
    int GetAlerterFlag() const { return m_alerterFlag; }
    void SetAlerterFlag(int flag) { m_alerterFlag = flag; }
    // The file just read asks for the objects-to-mine wizard (bit 3 of its flags); the open
    // that read it clears it on every way out.
    int GetWizardRequested() const { return m_wizardRequested; }
    void ClearWizardRequested() { m_wizardRequested = 0; }

private:
    int ChooseDataFile(const char* storedName, cstr& chosen);
    int ReadSectionCount(KVBinStream& in, int32_t& count, bool& absent);
    int CheckSetup(const KVIndPreferences& setup) const;
    void FreeName(const KVStrList& names, const char* base, cstr* out, int baseFirst) const;
    void CopyName(const KVStrList& names, const char* name, cstr* out) const;
    void ResultNames(KVStrList& names) const;
    void PictureNames(KVStrList& names) const;
    void StartEngine(KVIndPreferences* setup);
    int AddMarkedError(const char* text);
    // The text followed by the path, which whoever shows the message shows as a file's name.
    int AddMarkedFileError(const char* text, const char* path);
    // Appends the text as the marked message, the message marked before (if any) after it.
    void MarkFirst(const cstr& text);

    int m_alerterFlag = 0;
    int m_valueLabels = 0;
    int m_objectLabels = 0;
    int m_fileVersion = 0;
    int m_wizardRequested = 0;
    cstr m_dataFileName;
    cstr m_usedDataFile;
    cstr m_projectPath; // of the file being opened
    // Where the open stopped: the project file itself, or the data file it names.
    bool m_dataFileFault = false;
    bool m_notProjectFile = false; // its tag is not a project file's
    bool m_newerVersion = false;   // a project file of a newer version
    KVDataBase* m_data = nullptr;
    KVIndMotor* m_motor = nullptr;
    KVStrList m_treeNames;
    T_KVPtrList<KVIndTree> m_trees;
    KVStrList m_setupNames;
    T_KVPtrList<KVIndPreferences> m_setups;
    T_KVPtrList<KVReport> m_results;
    T_KVPtrList<KVPictureRecord> m_pictures;
    KVTreePreferences m_displayDefaults;
    KVLogFont m_fonts[kFontCount];
    KVError* m_error;
    KVAttributeArray* m_dictionary = nullptr;
    KVProjectProgress* m_progress = nullptr;
    KVProjectPrompt* m_prompt = nullptr;
};
