/*
 * Keeps a project's data base, engine, setups, trees, results and pictures, and moves them to and
 * from one file of fixed sections. Load runs Open, which reads the header, opens the data file and
 * starts the engine; the setups, trees, results and pictures follow, each step run only if the one
 * before answered 0. Readers fill local objects first and hand them to the project once their
 * section is whole. Save writes the same order into a temporary file, which then takes the
 * target's place. Names of setups and trees live in lists parallel to the objects.
 */
#include "project/KVProject.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "data/KVAttributeArray.h"
#include "data/KVBinStream.h"
#include "data/KVDataBase.h"
#include "data/KVDataFile.h"
#include "data/KVError.h"
#include "data/KVFileError.h"
#include "data/KVIndPreferences.h"
#include "data/KVTreePreferences.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndNode.h"
#include "engine/KVIndTree.h"
#include "project/KVPictureRecord.h"
#include "project/KVProjectServices.h"
#include "project/KVProjectTexts.h"
#include "project/KVReport.h"
#include "project/KVWindowLayouts.h"
#include "util/KVFileName.h"
#include "util/KVTempFile.h"

using namespace KVProjectTexts;

// ReadHeader takes the leading blank and the final digit apart from the text between them, so a
// changed tag must still begin with one blank and end with a single version digit.
const char KVProject::kTag[] = " VOREL_PROJECT_FILE VERSION 4";
static_assert(sizeof(KVProject::kTag) - 1 == 29, "the project file's tag is 29 bytes");

namespace {

// Fonts stored beyond the six the project keeps are read and dropped; a count above this
// comes from a damaged file.
constexpr int32_t kMaxStoredFonts = 256;
// Heights are minus ten times the point size; beyond these a window could not show them.
constexpr int32_t kMinShownHeight = 10;
// With ten units to the point, the shown range runs from 1 point (10) to 720 points (7200).
constexpr int32_t kMaxShownHeight = 7200;

const char kNoSetup[] = "The project file holds no setup.";
const char kDamagedSetup[] = "The project file holds a damaged setup.";
const char kBadCurrentSetup[] = "The project file names a current setup it does not hold.";
const char kDamagedSection[] = "The project file is damaged.";
const char kNoPictureReaderText[] = "The pictures of this project cannot be read.";
const char kNotAFile[] = "This is not a project file:\n";
const char kNotWritten[] = "Cannot save the project:\n";

struct DefaultFont {
    const char* face;
    int32_t height;
};
constexpr DefaultFont kDefaultFonts[KVProject::kFontCount] = {
    {"MS Sans Serif", -80}, {"MS Sans Serif", -80},    {"Arial", -100},
    {"MS Sans Serif", -80}, {"Times New Roman", -100}, {"Arial", -100},
};

// Null and empty paths answer false before stat is called. stat follows symbolic links, so a link
// to a regular file counts as one, while a directory does not.
bool isRegularFile(const char* path) {
    struct stat st {};
    return path && *path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// A stored data-file name is taken only as an absolute path of this system to a data file
// ('\' being a character of its names).
bool isUsableStoredDataFile(const char* path) {
    if (!path || path[0] != '/') return false;
    if (!isRegularFile(path)) return false;
    std::ifstream in(path, std::ios::binary);
    char tag[KVDataFile::kTagLength];
    // A file shorter than the tag fails the read, so memcmp only ever sees a full buffer.
    return in.read(tag, sizeof tag) && std::memcmp(tag, KVDataFile::kTag, sizeof tag) == 0;
}

// Setups are made here as exactly this type, so deleting them needs no virtual destructor.
template <class T> void deleteExact(T* p) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
    delete p;
#pragma GCC diagnostic pop
}

// Gives unique_ptr the same exact-type deletion, so a setup that is still being read is freed on
// an early return.
struct ExactDelete {
    template <class T> void operator()(T* p) const { deleteExact(p); }
};
using SetupPtr = std::unique_ptr<KVIndPreferences, ExactDelete>;

// 0 when the name is empty or an item other than except bears it, case ignored; else 1.
template <class T, class NameOf>
int isNameFree(const T_KVPtrList<T>& items, const T* except, const char* name, NameOf nameOf) {
    if (!name || !*name) return 0;
    for (int32_t i = 0; i < items.getCount(); ++i)
        if (items[i] != except && strcasequal(nameOf(i), name)) return 0;
    return 1;
}

// A section's count, then every item's record.
template <class T, class Write>
int writeSection(KVBinStream& out, const T_KVPtrList<T>& items, Write write) {
    // A failure leaves the section half written. The code has to reach Save, which then discards
    // the whole temporary file.
    if (out.write(items.getCount())) return KVBinStream::kWriteFailed;
    for (int32_t i = 0; i < items.getCount(); ++i)
        if (int e = write(*items[i])) return e;
    return 0;
}

// Reads count records into items, each made by make; the first failure answers its code.
constexpr int kNoRecord = -1; // make gave nothing to read into
template <class T, class Make, class Read>
int readRecords(int32_t count, T_KVDeleteListNoCopy<T>& items, Make make, Read read) {
    // The item belongs to the unique_ptr until its record has been read, so a failed record is
    // deleted here and never joins the list.
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<T> item(make());
        if (!item) return kNoRecord;
        if (int e = read(*item)) return e;
        items.add(item.release());
    }
    return 0;
}

// peek leaves the byte in place, so the count that follows can still be read whole. Without a
// stream the answer is false.
bool atEnd(KVBinStream& in) {
    std::istream* s = in.getIstream();
    return s && s->peek() == std::char_traits<char>::eof();
}

} // namespace

// The engine hands user back as a plain pointer, so it must be the KVProjectProgress given to
// initMotor. It is null when no progress service was set, and the call then does nothing but
// answer 1.
int KVProjectProgress::Callback(int percent, void* user) {
    if (user) static_cast<KVProjectProgress*>(user)->SetPos(percent);
    return 1;
}

KVProject::KVProject() : m_error(new KVError) {
    for (int i = 0; i < kFontCount; ++i)
        m_fonts[i] = DefaultFont(i);
}

KVProject::~KVProject() {
    // Trees, results and pictures read the engine and the data base: they go first.
    for (int32_t i = 0; i < m_trees.getCount(); ++i)
        delete m_trees[i];
    for (int32_t i = 0; i < m_results.getCount(); ++i)
        delete m_results[i];
    for (int32_t i = 0; i < m_pictures.getCount(); ++i)
        delete m_pictures[i];
    // The engine was built on the data base and one of the setups, so it is deleted before both.
    delete m_motor;
    for (int32_t i = 0; i < m_setups.getCount(); ++i)
        deleteExact(m_setups[i]);
    delete m_data;
    delete m_dictionary;
    // The data base, the trees and the reports were given this collector, so it is the last to go.
    delete m_error;
}

// Both services are borrowed: the destructor does not delete them, so they must outlive their use
// here. Either may be null, and the code tests for that before each call.
void KVProject::SetServices(KVProjectProgress* progress, KVProjectPrompt* prompt) {
    m_progress = progress;
    m_prompt = prompt;
}

KVLogFont KVProject::DefaultFont(int i) {
    KVLogFont f;
    f.lfHeight = kDefaultFonts[i].height;
    f.lfWeight = 400;
    f.lfQuality = 1; // draft
    f.lfCharSet = 1; // the default character set
    f.lfPitchAndFamily = 0;
    std::strncpy(f.lfFaceName, kDefaultFonts[i].face, sizeof f.lfFaceName - 1);
    return f;
}

// Corrects a copy only. m_fonts keeps what the file held, and WriteHeader saves it unchanged.
KVLogFont KVProject::GetShownFont(int i) const {
    KVLogFont f = m_fonts[i];
    const KVLogFont d = DefaultFont(i);
    // Widened before the absolute value is taken, because that of the lowest 32-bit number,
    // 2147483648, does not fit in 32 bits.
    const int64_t height = std::llabs(int64_t(f.lfHeight));
    // A height of 5 or 8000 gives way to the default one, while 120 passes and becomes -120 below.
    if (height < kMinShownHeight || height > kMaxShownHeight) f.lfHeight = d.lfHeight;
    // A positive (cell) height counts by its size alone, so every window, report and chart
    // reads the one size.
    if (f.lfHeight > 0) f.lfHeight = -f.lfHeight;
    // A name that fills the whole field has no room for its ending zero, so it is replaced just
    // like an empty one.
    if (f.faceNameLength() >= sizeof f.lfFaceName || f.lfFaceName[0] == 0)
        std::memcpy(f.lfFaceName, d.lfFaceName, sizeof f.lfFaceName);
    return f;
}

// Answers 0, which is no failure code: callers must return their own code after it.
int KVProject::AddMarkedError(const char* text) {
    m_error->error(text);
    return 0;
}

// The path is given to the collector before the message is added, and also ends the message text;
// a null path adds nothing to it.
int KVProject::AddMarkedFileError(const char* text, const char* path) {
    cstr message(text);
    message << (path ? path : "");
    m_error->nameFile(path);
    return AddMarkedError(message.c());
}

// Puts text in front of the fatal message already there, so the user reads the general cause first
// and the detail below it. An earlier message equal to text, case ignored, is not repeated.
void KVProject::MarkFirst(const cstr& text) {
    cstr marked(text);
    if (const char* before = m_error->getFatalMessage())
        if (*before && !strcasequal(before, text.c())) marked << "\n" << before;
    m_error->error(marked.c());
    // The combined message has just been added as the last one, so the count names it.
    m_error->setFatal(m_error->getMessages().getCount());
}

// Chooses the message from the flags ReadHeader leaves behind: a data-file fault comes first, then
// a wrong tag, then a newer version, and only then the code itself. Without a project path there
// is no file to name and nothing is added.
void KVProject::ReportOpenFailure(int code) {
    if (m_projectPath.len() == 0) return;
    cstr text;
    if (m_dataFileFault) {
        const char* data = m_usedDataFile.len() ? m_usedDataFile.c() : m_dataFileName.c();
        text = String(kCannotOpenFile);
        text << data;
        m_error->nameFile(data);
    } else {
        m_error->nameFile(m_projectPath.c());
        // KVFileError writes into a collector of its own, so its text can be passed to MarkFirst
        // without also standing as a separate message in m_error.
        KVError scratch;
        KVFileError(&scratch,
                    m_notProjectFile      ? 1
                    : m_newerVersion      ? 6
                    : code == kReadFailed ? 8
                                          : 9,
                    m_projectPath.c());
        text = scratch.getMessages()[0];
    }
    MarkFirst(text);
}

void KVProject::StartEngine(KVIndPreferences* setup) {
    m_motor = new KVIndMotor(m_data, setup);
}

// Takes over the dictionary, which the destructor deletes. The engine starts last because it needs
// the data base and a first setup, here one over all attributes. On failure the project stays
// partly filled and is meant to be dropped.
int KVProject::Create(const char* dataFile, KVAttributeArray* dictionary, const char* conceptName) {
    delete m_dictionary;
    m_dictionary = dictionary;
    for (int i = 0; i < kFontCount; ++i)
        m_fonts[i] = DefaultFont(i);
    m_displayDefaults.defaultPreferences();
    m_dataFileName = dataFile ? dataFile : "";
    m_usedDataFile = m_dataFileName;
    delete m_data;
    m_data = new KVDataBase(m_error);
    // Stands in for a null dictionary, since create takes a reference.
    static const KVAttributeArray kEmpty;
    if (int e = m_data->create(m_dictionary ? *m_dictionary : kEmpty, m_dataFileName.c())) {
        AddMarkedFileError(String(kCannotOpenFile).c(), m_dataFileName.c());
        return e;
    }
    T_KVList<int32_t> all(16, 16);
    m_data->getAttributes(all);
    auto* standard = new KVIndPreferences(&all);
    standard->set(KVIndPreferences::kConcept,
                  m_data->attributeIdent(conceptName ? conceptName : ""));
    AddSetup(standard, String(kStandard).c());
    if (m_progress) m_progress->Begin(String(kLoading).c(), Item(kProgressTexts, 0).c());
    StartEngine(standard);
    const int started = m_motor->initMotor(&KVProjectProgress::Callback, m_progress);
    if (m_progress) m_progress->End();
    // Here every code but 0 is a failure, whereas Open lets a 1 pass.
    if (started != 0) return kEngineFailed;
    m_alerterFlag = 0;
    return 0;
}

int KVProject::Open(const char* path, KVBinStream& in, KVWindowLayouts* layouts) {
    for (int i = 0; i < kFontCount; ++i)
        m_fonts[i] = DefaultFont(i);
    m_displayDefaults.defaultPreferences();
    // The data file is expected beside the project under the same name: /d/sales.prj looks for
    // /d/sales.vrd. ChooseDataFile tries this name before the stored one.
    KVFileName expected(path ? path : "");
    expected.rmExt();
    expected.addExt("vrd");
    m_dataFileName = expected.c();
    m_projectPath = path ? path : "";
    // Cleared for each opening, or ReportOpenFailure would explain this failure by the cause of an
    // earlier one.
    m_dataFileFault = m_notProjectFile = m_newerVersion = false;
    if (int e = ReadHeader(in, layouts)) {
        // A data file that was not found has its own marked message.
        if (e == kNoDataFile && m_error->isFatal() && !m_dataFileFault) {
            AddMarkedFileError(String(kCannotOpenFile).c(), m_dataFileName.c());
        } else {
            ReportOpenFailure(e);
        }
        return e;
    }
    T_KVList<int32_t> all(16, 16);
    m_data->getAttributes(all);
    // The engine cannot start without a setup, yet the stored ones come later in the file. This
    // one serves until ReadSetups deletes it and puts the stored setups in its place.
    auto* provisional = new KVIndPreferences(&all);
    AddSetup(provisional, String(kStandard).c());
    m_data->setToLabel(m_objectLabels);
    m_data->setToLabelVal(m_valueLabels);
    if (m_progress) m_progress->Begin(String(kLoading).c(), Item(kProgressTexts, 0).c());
    StartEngine(provisional);
    const int started = m_motor->initMotor(&KVProjectProgress::Callback, m_progress);
    if (m_progress) m_progress->End();
    // An engine that could not load its columns cannot build or read a tree; 1 only says the
    // collector holds messages (a warning of the header among them).
    return started > 1 ? int(kEngineFailed) : 0;
}

// Tries the file beside the project, then the stored path with a warning that names it, then asks
// the user. A project copied together with its data file therefore uses the copy, even if the
// original still exists.
int KVProject::ChooseDataFile(const char* storedName, cstr& chosen) {
    if (isRegularFile(m_dataFileName.c())) {
        chosen = m_dataFileName;
        return 0;
    }
    if (isUsableStoredDataFile(storedName)) {
        cstr text;
        text.format(String(kDataFileUsed).c(), storedName);
        m_error->nameFile(storedName);
        m_error->warning(text.c());
        chosen = storedName;
        return 0;
    }
    KVFileName expected(m_dataFileName.c());
    const cstr shortName(expected.last());
    // Only a yes followed by the choice of a regular file succeeds. Any other answer, or having no
    // prompt service, falls through to the marked message and kNoDataFile.
    if (m_prompt) {
        cstr question;
        question.format(String(kLocateDataFile).c(), shortName.c());
        if (m_prompt->AskYesNoCancel(question.c(), shortName.c()) == KVProjectPrompt::kYes) {
            cstr located = m_prompt->LocateFile(shortName.c(), "vrd");
            if (isRegularFile(located.c())) {
                chosen = located;
                return 0;
            }
        }
    }
    AddMarkedError(String(kDataFileNotFound).c());
    return kNoDataFile;
}

int KVProject::WriteHeader(KVBinStream& out, const KVWindowLayouts* layouts) {
    if (out.writeTag(kTag)) return kWriteFailed;
    if (int e = out.write(m_dataFileName)) return e;
    // One bit for each choice: object labels with the alerter give 1 + 4 = 5. ReadHeader also
    // knows bit 8, which is not set here.
    int32_t flags = 0;
    if (m_data && m_data->getLabelFlag()) flags |= 1;
    if (m_data && m_data->getLabelValFlag()) flags |= 2;
    if (m_alerterFlag) flags |= 4;
    if (out.write(flags)) return kWriteFailed;
    if (int e = m_displayDefaults.write(&out)) return e;
    // Without layouts an empty block is still written, because the reader expects one in every
    // file from version 2 on.
    const KVWindowLayouts none;
    if (int e = (layouts ? layouts : &none)->Write(out)) return e;
    if (out.write(int32_t(kFontCount))) return kWriteFailed;
    for (const KVLogFont& f : m_fonts)
        if (int e = out.write(f)) return e;
    // The dictionary ends the header and comes from the data base, so without one the file cannot
    // be completed.
    if (!m_data) return kWriteFailed;
    return m_data->saveAttributeArray(out, nullptr);
}

int KVProject::ReadHeader(KVBinStream& in, KVWindowLayouts* layouts) {
    int version = kFileVersion;
    char blank = 0;
    if (in.readBuf(&blank, 1)) return kReadFailed;
    // Raised until the whole tag has been recognised, so a failure at any step between is reported
    // as a file of another kind and not as a damaged project.
    m_notProjectFile = true;
    if (blank != ' ') return kBadData;
    // The tag without its version digit, then the digit: a newer one is a project file this
    // program is too old for.
    const std::string tag(kTag + 1, sizeof(kTag) - 3);
    // The compared text is 27 characters long: sizeof(kTag) is 30, less the ending zero, the
    // leading blank and the digit.
    if (int e = in.verifyTag(tag.c_str())) return e;
    char digit = 0;
    if (in.readBuf(&digit, 1)) return kReadFailed;
    if (digit < '0' || digit > '9') return kBadData;
    m_notProjectFile = false;
    if (digit - '0' > kFileVersion) {
        m_newerVersion = true;
        return kBadData;
    }
    // From here the version decides which fields exist: window layouts from version 2, flags from
    // version 3. Asking an older file for them would swallow bytes of the next field.
    version = digit - '0';
    cstr storedName;
    if (int e = in.read(storedName)) return e;
    cstr chosen;
    if (int e = ChooseDataFile(storedName.c(), chosen)) return e;
    m_usedDataFile = chosen;

    // Everything is read aside and taken only once the header is whole.
    int32_t flags = 0;
    if (version >= 3)
        if (in.read(flags)) return kReadFailed;
    auto display = std::make_unique<KVTreePreferences>();
    if (int e = display->read(&in)) return e;
    KVWindowLayouts block;
    if (version >= 2)
        if (int e = block.Read(in)) return e;
    int32_t fontCount = 0;
    if (in.read(fontCount)) return kReadFailed;
    if (fontCount < 0 || fontCount > kMaxStoredFonts) return kBadData;
    KVLogFont fonts[kFontCount];
    for (int i = 0; i < kFontCount; ++i)
        fonts[i] = DefaultFont(i);
    // Surplus fonts must still be read, since the dictionary follows them directly. With fewer
    // than six, the remaining places keep their defaults: a count of 4 leaves fonts 4 and 5 as set
    // above.
    for (int32_t i = 0; i < fontCount; ++i) {
        KVLogFont dropped;
        if (in.read(i < kFontCount ? fonts[i] : dropped)) return kReadFailed;
    }
    auto data = std::make_unique<KVDataBase>(m_error);
    if (int e = data->readDictionary(in)) return e;
    // The collector as it was before the data file is tried. If the backup opens, the first
    // attempt's messages are taken back; if it does not, they are restored, because they concern
    // the file the user knows.
    const KVError before = *m_error;
    if (int e = data->openExamples(chosen.c())) {
        // A save stopped after the renamed data file took its place and before the project
        // file did leaves the former data file as its backup: the one this file goes with.
        const KVError failed = *m_error;
        *m_error = before;
        const std::string backup = KVTempFile::backupNameOf(chosen.c());
        // The backup is opened with the dictionary already read from this project file, so it has
        // to fit that dictionary just as the data file would.
        if (!isRegularFile(backup.c_str()) || data->openExamples(backup.c_str()) != 0) {
            *m_error = failed;
            m_dataFileFault = true;
            return e;
        }
        cstr text;
        text.format(String(kDataFileUsed).c(), backup.c_str());
        m_error->nameFile(backup.c_str());
        m_error->warning(text.c());
        chosen = backup.c_str();
    }

    // ReadSectionCount needs the version later, to tell a section an older file may lack from one
    // that was cut off.
    m_fileVersion = version;
    if (version >= 3) {
        m_objectLabels = (flags & 1) ? 1 : 0;
        m_valueLabels = (flags & 2) ? 1 : 0;
        m_alerterFlag = (flags & 4) ? 1 : 0;
        m_wizardRequested = (flags & 8) ? 1 : 0;
    }
    m_displayDefaults = *display;
    if (layouts && version >= 2) *layouts = std::move(block);
    for (int i = 0; i < kFontCount; ++i)
        m_fonts[i] = fonts[i];
    // The former data base is given up only now that the new one is open. A failure above returns
    // with m_data untouched.
    delete m_data;
    m_data = data.release();
    m_usedDataFile = chosen;
    return 0;
}

// The caller owns the new setup until AddSetup takes it. Its concept follows the last setup's;
// with no setups it is the last object, so 5 objects give 4, and an empty data base gives 0
// instead of -1.
KVIndPreferences* KVProject::NewSetupPreferences(const T_KVList<int32_t>* objects) const {
    auto* setup = new KVIndPreferences(objects);
    int32_t conceptObject = 0;
    if (m_setups.getCount() > 0)
        m_setups.last()->get(KVIndPreferences::kConcept, &conceptObject);
    else
        conceptObject = m_data ? m_data->getAttCount() - 1 : 0;
    setup->set(KVIndPreferences::kConcept, conceptObject < 0 ? int32_t(0) : conceptObject);
    return setup;
}

// The project takes over the setup. Both lists grow together because a setup's name is found by
// its index alone.
void KVProject::AddSetup(KVIndPreferences* setup, const char* name) {
    m_setups.add(setup);
    m_setupNames.add(name ? name : "");
}

int KVProject::WriteSetups(KVBinStream& out) {
    if (out.write(m_setups.getCount())) return kWriteFailed;
    for (int32_t i = 0; i < m_setups.getCount(); ++i) {
        if (int e = m_setups[i]->write(&out)) return e;
        if (int e = out.write(cstr(m_setupNames[i]))) return e;
    }
    // The engine's setup is stored as its place in the list. It is -1 without an engine or when
    // its setup is not listed, which ReadSetups takes as the first.
    const int32_t current = m_motor ? m_setups.find(m_motor->getPreferences()) : -1;
    return out.write(current) ? kWriteFailed : 0;
}

// Every object a setup names must be one of the data base: the engine and the naming calls
// index with them unchecked.
int KVProject::CheckSetup(const KVIndPreferences& setup) const {
    const int32_t n = m_data->getAttCount();
    T_KVList<int32_t>* objects = nullptr;
    T_KVList<int32_t>* sorted = nullptr;
    T_KVList<int32_t>* unknownFlags = nullptr;
    T_KVList<double> weights(16, 16);
    int32_t conceptObject = -1;
    // The getters answer nonzero on failure, and a list can also come back null, so both are
    // tested before anything is counted.
    if (setup.get(KVIndPreferences::kAttributes, &objects) || !objects ||
        setup.get(KVIndPreferences::kSortedAttributes, &sorted) || !sorted ||
        setup.get(KVIndPreferences::kAttrUnknownIsValue, &unknownFlags) || !unknownFlags ||
        setup.GPreferences::get(KVIndPreferences::kAttributesWeight, &weights) ||
        setup.GPreferences::get(KVIndPreferences::kConcept, &conceptObject))
        return kBadData;
    if (objects->getCount() == 0) return kBadData;
    // Weights and unknown flags run parallel to the objects: three objects need exactly three of
    // each, or an index valid for one list would overrun another.
    if (weights.getCount() != objects->getCount() ||
        unknownFlags->getCount() != objects->getCount())
        return kBadData;
    for (int32_t i = 0; i < objects->getCount(); ++i)
        if ((*objects)[i] < 0 || (*objects)[i] >= n) return kBadData;
    for (int32_t i = 0; i < sorted->getCount(); ++i)
        if ((*sorted)[i] < 0 || (*sorted)[i] >= n) return kBadData;
    // -1 passes here, as a setup without a concept; the object lists above do not allow it.
    if (conceptObject < -1 || conceptObject >= n) return kBadData;
    return 0;
}

// Needs the data base and engine that Open leaves. The project's own setups stay as they are until
// every record and the current index have been checked.
int KVProject::ReadSetups(KVBinStream& in) {
    if (!m_data || !m_motor) return kReadFailed;
    int32_t count = 0;
    if (in.read(count)) return kReadFailed;
    if (count <= 0) {
        AddMarkedError(kNoSetup);
        return kBadData;
    }
    T_KVList<int32_t> all(16, 16);
    m_data->getAttributes(all);
    std::vector<SetupPtr> setups;
    KVStrList names;
    int32_t lastConcept = m_data->getAttCount() - 1;
    for (int32_t i = 0; i < count; ++i) {
        SetupPtr setup(new KVIndPreferences(&all));
        // Each setup starts from the concept of the one before it, the first from the last object,
        // and its own record is then read over that.
        setup->set(KVIndPreferences::kConcept, lastConcept < 0 ? int32_t(0) : lastConcept);
        if (int e = setup->read(&in)) return e;
        if (CheckSetup(*setup)) {
            AddMarkedError(kDamagedSetup);
            return kBadData;
        }
        cstr name;
        if (int e = in.read(name)) return e;
        setup->get(KVIndPreferences::kConcept, &lastConcept);
        setups.push_back(std::move(setup));
        names.add(name.c());
    }
    int32_t current = 0;
    if (in.read(current)) return kReadFailed;
    // -1: the current setup was not one of the list when saved; the first stands for it.
    if (current == -1) current = 0;
    if (current < 0 || current >= count) {
        AddMarkedError(kBadCurrentSetup);
        return kBadData;
    }

    // The engine was started on one of these setups, so no call to it may come between this
    // deletion and setPreferences below.
    for (int32_t i = 0; i < m_setups.getCount(); ++i)
        deleteExact(m_setups[i]);
    m_setups.clear();
    m_setupNames.clear();
    for (size_t i = 0; i < setups.size(); ++i)
        AddSetup(setups[i].release(), names[int32_t(i)]);
    m_motor->setPreferences(m_setups[current]);
    return 0;
}

int KVProject::WriteTrees(KVBinStream& out) {
    if (out.write(m_trees.getCount())) return kWriteFailed;
    for (int32_t i = 0; i < m_trees.getCount(); ++i) {
        KVIndTree* tree = m_trees[i];
        // The tree borrows the stream for this one write. It is taken back before the result is
        // looked at, so even a failed tree keeps no pointer to a stream that ends with Save.
        tree->setBinStream(&out);
        const int e = tree->write(0);
        tree->setBinStream(nullptr);
        if (e) return e;
        if (int e2 = out.write(cstr(m_treeNames[i]))) return e2;
    }
    return 0;
}

// A section may be absent when the file ends right before it; a count cut short is damage.
int KVProject::ReadSectionCount(KVBinStream& in, int32_t& count, bool& absent) {
    absent = atEnd(in);
    // The writer of this version always writes every section: one missing was cut off.
    if (absent && m_fileVersion >= kFileVersion) return kReadFailed;
    // count is left unset by this path, so callers test absent before they use it.
    if (absent) return 0;
    if (in.read(count)) {
        AddMarkedError(kDamagedSection);
        return kReadFailed;
    }
    if (count < 0) {
        AddMarkedError(kDamagedSection);
        return kBadData;
    }
    return 0;
}

int KVProject::ReadTrees(KVBinStream& in) {
    if (!m_data || !m_motor) return kReadFailed;
    // Its destructor ends the progress display on every way out of the function, early failures
    // included.
    struct Progress {
        KVProjectProgress* p;
        ~Progress() {
            if (p) p->End();
        }
    } progress{m_progress};
    if (m_progress) {
        m_progress->Begin(String(kLoading).c(), Item(kProgressTexts, 1).c());
        m_progress->SetPos(0);
    }
    // One list serves all the trees. It is shared because the engine uses it after this function
    // has returned, when a tree first needs its records.
    auto records = std::make_shared<T_KVList<int32_t>>(16, 16);
    if (int e = m_data->getExamples(0, *records)) return e;
    // Messages gathered so far are shown before the long part begins, and an answer of 1 stops the
    // loading. Without a prompt the collector's fatal mark decides.
    const int shownMarked = m_prompt ? m_prompt->ReportErrors(*m_error) : m_error->isFatal();
    if (shownMarked == 1) return 1;

    int32_t count = 0;
    bool absent = false;
    if (int e = ReadSectionCount(in, count, absent)) return e;
    if (absent) return 0;
    T_KVDeleteListNoCopy<KVIndTree> trees;
    KVStrList names;
    for (int32_t i = 0; i < count; ++i) {
        // Dividing by count + 1 keeps 100 for the end: three trees show 25, 50 and 75. The product
        // is 64 bits wide, so a large count cannot overflow it.
        if (m_progress) m_progress->SetPos(int(100LL * (i + 1) / (int64_t(count) + 1)));
        auto tree = std::make_unique<KVIndTree>(m_data, m_motor, m_error, &m_displayDefaults);
        tree->setBinStream(&in);
        m_motor->initNode(tree.get(), 1);
        const int e = tree->read();
        tree->setBinStream(nullptr);
        if (e) return e;
        // Passed down when the tree is first shown, grown or asked for its records.
        m_motor->insertExamplesLater(tree.get(), records);
        cstr name;
        if (int e2 = in.read(name)) return e2;
        trees.add(tree.release());
        names.add(name.c());
    }
    for (int32_t i = 0; i < trees.getCount(); ++i) {
        // Names read are made unique, so every rename and window layout finds its tree.
        cstr name(names[i]);
        // An empty name becomes the tree word with a number, and a taken one becomes a copy name.
        // AddTree records each name at once, so two equal names within the file are told apart
        // too.
        if (name.len() == 0)
            UniqueTreeName(String(kTree).c(), &name, 0);
        else if (m_treeNames.caseOn(name.c()))
            CopyTreeName(names[i], &name);
        AddTree(trees[i], name.c());
    }
    // The project holds these same pointers now, so the local list is emptied before it goes out
    // of scope.
    trees.clear();
    if (m_progress) m_progress->SetPos(100);
    return 0;
}

int KVProject::WriteResults(KVBinStream& out) {
    return writeSection(out, m_results, [&](const KVReport& r) { return r.write(out); });
}

// Reports are added only after all of them were read, so a damaged one leaves m_results as it was.
int KVProject::ReadResults(KVBinStream& in) {
    int32_t count = 0;
    bool absent = false;
    if (int e = ReadSectionCount(in, count, absent)) return e;
    if (absent) return 0;
    T_KVDeleteListNoCopy<KVReport> results;
    if (int e = readRecords(
            count, results, [&] { return new KVReport(m_error); },
            [&](KVReport& r) { return r.read(in); }))
        return e;
    for (int32_t i = 0; i < results.getCount(); ++i)
        AddResult(results[i]);
    results.clear();
    return 0;
}

int KVProject::WritePictures(KVBinStream& out) {
    return writeSection(out, m_pictures, [&](const KVPictureRecord& p) { return p.write(out); });
}

int KVProject::ReadPictures(KVBinStream& in) {
    int32_t count = 0;
    bool absent = false;
    if (int e = ReadSectionCount(in, count, absent)) return e;
    // Tested before the factory is fetched, so a project without pictures loads even when no
    // picture library is installed.
    if (absent || count == 0) return 0;
    KVPictureFactory factory = KVGetPictureFactory();
    T_KVDeleteListNoCopy<KVPictureRecord> pictures;
    // A missing factory yields a null item, which readRecords turns into kNoRecord. That is told
    // apart from a damaged record by a message and code of its own.
    const int e = readRecords(
        count, pictures, [&] { return factory ? factory(m_error, this) : nullptr; },
        [&](KVPictureRecord& p) { return p.read(m_data, in); });
    if (e == kNoRecord) {
        AddMarkedError(kNoPictureReaderText);
        return kNoPictureReader;
    }
    if (e) return e;
    for (int32_t i = 0; i < pictures.getCount(); ++i)
        AddPicture(pictures[i]);
    pictures.clear();
    return 0;
}

// Layouts are read aside and reach the caller only if every section succeeds. The sections build
// on each other: setups need the data base and engine, and trees need the engine with its current
// setup.
int KVProject::Load(const char* path, KVWindowLayouts* layouts) {
    if (!isRegularFile(path)) {
        AddMarkedFileError(kNotAFile, path);
        return kReadFailed;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        AddMarkedFileError(String(kCannotOpenFile).c(), path);
        return kReadFailed;
    }
    KVBinStream in(&file);
    KVWindowLayouts block;
    int e = Open(path, in, &block);
    if (!e) e = ReadSetups(in);
    if (!e) e = ReadTrees(in);
    if (!e) e = ReadResults(in);
    if (!e) e = ReadPictures(in);
    if (e) {
        // The header may already have raised this, and a project that failed to load must not ask
        // for it.
        m_wizardRequested = 0;
        // The header names the file itself; a section's failure is said here.
        if (m_data && m_motor) ReportOpenFailure(e);
        // Sections taken before the failure stay in the project, and its destructor deletes them.
        return e;
    }
    if (layouts) *layouts = std::move(block);
    return 0;
}

// The target is left alone until the new file has been written and flushed, so an error while
// writing costs only the temporary file.
int KVProject::Save(const char* path, const KVWindowLayouts* layouts) {
    const std::string target(path ? path : "");
    // The new file takes the old one's permissions, or those a new file gets.
    struct stat existing {};
    const bool known = ::stat(target.c_str(), &existing) == 0;
    KVTempFile temp;
    int e = temp.create(target, known ? existing.st_mode & 07777 : 0666) ? int(kWriteFailed) : 0;
    // Creation modes are cut by the process's umask, so the old bits are set again explicitly:
    // 0664 under a umask of 022 would otherwise end as 0644.
    if (!e && known) ::fchmod(temp.fd(), existing.st_mode & 07777);
    // temp keeps its own descriptor for the steps that follow the stream's closing.
    const int fd = e ? -1 : ::dup(temp.fd()); // the stream closes its own
    if (!e && fd < 0) e = kWriteFailed;
    if (!e) {
        __gnu_cxx::stdio_filebuf<char> buf(fd, std::ios::out | std::ios::binary, 1 << 16);
        std::ostream file(&buf);
        KVBinStream out(&file);
        e = WriteHeader(out, layouts);
        if (!e) e = WriteSetups(out);
        if (!e) e = WriteTrees(out);
        if (!e) e = WriteResults(out);
        if (!e) e = WritePictures(out);
        if (!e) {
            // Buffered bytes may fail only when they are pushed out, so the state is tested after
            // the flush and before anything touches the target.
            file.flush();
            if (!file) e = kWriteFailed;
        }
        buf.close();
    }
    // The backup is made before the replacement, while the target still holds the former project.
    // If it fails, replace is not called.
    if (!e && KVTempFile::keepBackup(target, KVTempFile::backupNameOf(target)) != 0)
        e = kWriteFailed;
    if (!e && temp.replace() != 0) e = kWriteFailed;
    if (e) {
        temp.discard();
        AddMarkedFileError(kNotWritten, target.c_str());
    }
    return e;
}

// The project takes over the tree and keeps its name twice, in the list and in the tree itself;
// RenameTree changes both.
void KVProject::AddTree(KVIndTree* tree, const char* name) {
    m_trees.add(tree);
    m_treeNames.add(name ? name : "");
    tree->setName(name);
}

// Takes the tree and its name out at the same index, which keeps the lists parallel. The tree is
// not deleted here, so it is the caller's again; one that is not listed changes nothing.
void KVProject::RemoveTree(KVIndTree* tree) {
    const int32_t i = m_trees.find(tree);
    if (i < 0) return;
    m_trees.removeIndex(i);
    m_treeNames.removeIndex(i);
}

// Does not check for duplicates: ask IsTreeNameFree first, passing this tree as the exception so
// it may keep its own name.
void KVProject::RenameTree(KVIndTree* tree, const char* name) {
    const int32_t i = m_trees.find(tree);
    if (i < 0) return;
    m_treeNames.replaceIndex(name ? name : "", i);
    tree->setName(name);
}

int KVProject::IsTreeNameFree(KVIndTree* except, const char* name) const {
    return isNameFree(m_trees, except, name, [&](int32_t i) { return m_treeNames[i]; });
}

// Results and pictures carry their own names, so unlike trees they need no parallel list.
void KVProject::AddResult(KVReport* result) {
    m_results.add(result);
}

void KVProject::RemoveResult(KVReport* result) {
    m_results.remove(result);
}

int KVProject::IsResultNameFree(KVReport* except, const char* name) const {
    return isNameFree(m_results, except, name, [&](int32_t i) { return m_results[i]->getName(); });
}

void KVProject::AddPicture(KVPictureRecord* picture) {
    m_pictures.add(picture);
}

void KVProject::RemovePicture(KVPictureRecord* picture) {
    m_pictures.remove(picture);
}

int KVProject::IsPictureNameFree(KVPictureRecord* except, const char* name) const {
    return isNameFree(m_pictures, except, name,
                      [&](int32_t i) { return m_pictures[i]->getName(); });
}

// Numbers the base until a name is free: with "Tree 1" and "Tree 2" taken, "Tree" gives "Tree 3".
// With baseFirst the bare base is tried before any number.
void KVProject::FreeName(const KVStrList& names, const char* base, cstr* out, int baseFirst) const {
    const char* b = base ? base : "";
    if (baseFirst && !names.caseOn(b)) {
        *out = b;
        return;
    }
    cstr candidate;
    for (int32_t n = 1;; ++n) {
        // Rebuilt from the base each time, or the numbers would pile up as in "Tree 1 2".
        candidate = b;
        candidate << " " << n;
        if (!names.caseOn(candidate.c()) || n == INT32_MAX) break;
    }
    *out = candidate;
}

// Puts the copy and of words before the name. If that is taken, "(2) ", "(3) " and so on go
// between the two words, starting at 2 because the unnumbered copy counts as the first.
void KVProject::CopyName(const KVStrList& names, const char* name, cstr* out) const {
    const cstr copy(String(kCopy)), of(String(kOf));
    cstr candidate(copy);
    candidate << of.c() << (name ? name : "");
    for (int32_t n = 2; names.caseOn(candidate.c()) && n < INT32_MAX; ++n) {
        candidate = copy;
        candidate << "(" << n << ") " << of.c() << (name ? name : "");
    }
    *out = candidate;
}

// Collected afresh for each request, since a result's name can change without the project hearing
// of it.
void KVProject::ResultNames(KVStrList& names) const {
    for (int32_t i = 0; i < m_results.getCount(); ++i)
        names.add(m_results[i]->getName());
}

void KVProject::PictureNames(KVStrList& names) const {
    for (int32_t i = 0; i < m_pictures.getCount(); ++i)
        names.add(m_pictures[i]->getName());
}

void KVProject::UniqueTreeName(const char* base, cstr* out, int baseFirst) const {
    FreeName(m_treeNames, base, out, baseFirst);
}

void KVProject::UniqueSetupName(const char* base, cstr* out, int baseFirst) const {
    FreeName(m_setupNames, base, out, baseFirst);
}

void KVProject::UniqueResultName(const char* base, cstr* out) const {
    KVStrList names;
    ResultNames(names);
    FreeName(names, base, out, 0);
}

void KVProject::UniquePictureName(const char* base, cstr* out) const {
    KVStrList names;
    PictureNames(names);
    FreeName(names, base, out, 0);
}

void KVProject::CopyTreeName(const char* name, cstr* out) const {
    CopyName(m_treeNames, name, out);
}

void KVProject::CopyResultName(const char* name, cstr* out) const {
    KVStrList names;
    ResultNames(names);
    CopyName(names, name, out);
}

void KVProject::CopyPictureName(const char* name, cstr* out) const {
    KVStrList names;
    PictureNames(names);
    CopyName(names, name, out);
}

// Answers the index of the heaviest value, or -1, and appends thresholds at 0, at half the
// majority share, and midway between that share and 100. Weights 30 and 70 give index 1 and a
// share of 70, hence 0, 35 and 85. Nothing is cleared, so the list should come in empty.
int KVProject::AlerterThresholds(const T_KVList<double>& distribution,
                                 T_KVList<double>* thresholds) {
    if (distribution.getCount() == 0) return -1;
    int majority = 0;
    double total = 0.0;
    for (int32_t i = 0; i < distribution.getCount(); ++i) {
        total += distribution[i];
        // Strictly greater, so the first of equal values is the majority.
        if (distribution[i] > distribution[majority]) majority = int(i);
    }
    // A distribution without weight has no majority share to place thresholds by.
    if (!(total > 0.0)) return -1;
    const double p = 100.0 * distribution[majority] / total;
    thresholds->push(0.0);
    const double a = std::floor(p * 0.5 + 0.5);
    // A share below 1 percent rounds to 0, which is already in the list: 0.8 gives floor(0.9) = 0.
    if (a != 0.0) thresholds->push(a);
    const double b = std::floor((p + 100.0) * 0.5 + 0.5);
    if (b != a) thresholds->push(b);
    return majority;
}

// Works only for a valid symbolic object and answers -1 for any other. A node supplies its own
// distribution; without one the whole population's is used, which needs the engine.
int KVProject::GetDefaultAlerterThresholds(int32_t object, KVIndNode* node,
                                           T_KVList<double>* thresholds) {
    if (!m_data || !m_data->validAttribute(object) ||
        !KVIsSymbolicType(m_data->attributeType(object)))
        return -1;
    T_KVList<double> distribution(16, 16);
    if (node) {
        node->getAttributeDistribution(object, &distribution, 0);
    } else {
        if (!m_motor) return -1;
        T_KVList<int32_t> sorted(16, 16);
        if (m_motor->getSortedList(sorted)) {
            if (m_prompt) m_prompt->ReportErrors(*m_error);
            return -1;
        }
        // A temporary root that takes in all the engine's sorted records just to have their
        // distribution counted. It is not added to the project and ends with this block.
        KVIndTree tree(m_data, m_motor, m_error, &m_displayDefaults);
        m_motor->newRoot(&sorted, &tree);
        tree.getAttributeDistribution(object, &distribution, 0);
    }
    return AlerterThresholds(distribution, thresholds);
}
