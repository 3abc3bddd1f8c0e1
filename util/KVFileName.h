// A path value with path operations, existence tests, copies, backups and numbered versions.
#pragma once

#include <cstdint>

class cstr;
class KVStrList;

// Results of the file-system operations; they carry no text (callers map them to messages).
enum KVFileNameCode : int {
    KVFileOk = 0,
    KVFileSourceUnreadable = 4500,
    KVFileDestinationNotCreated = 4501,
    KVFileDirNotRemoved = 4502,
    KVFileNotDeleted = 4503,
    KVFileDirNotListed = 4504,
    KVFileSourceDirUnreadable = 4505,
    KVFileCopyIncomplete = 4506,
    KVFileDirNotCreated = 4508,
    KVFileIsDirectory = 4509,
    KVFileIsRegular = 4510,
    KVFileIsOther = 4511,
    KVFileBackupFailed = 4512,
    KVFileNoMagic = 4513,
    KVFileNotRegular = 4514,
};

// Posix paths use '/' alone and keep '\' as a character of a name; Windows paths use '\' and
// drive letters, and turn a '/' they meet into '\'.
enum class KVPathStyle { Posix, Windows };

class KVFileName {
public:
    KVFileName();
    KVFileName(const char* path, KVPathStyle style = KVPathStyle::Posix);
    KVFileName(const cstr& path);
    KVFileName(const KVFileName& other);
    KVFileName& operator=(const KVFileName& other);
    KVFileName& operator=(const char* path);
    KVFileName& operator=(const cstr& path);
    ~KVFileName();
    void set(const char* path);

    KVPathStyle style() const { return m_style; }
    char separator() const { return m_style == KVPathStyle::Windows ? '\\' : '/'; }
    const char* c() const { return m_path; } // as stored, not normalised

    const char* getFile(); // without a trailing separator; roots keep theirs
    const char* getDir();  // with a trailing separator
    const char* getExt();  // at the last '.' of the last component, or null
    const char* getExtNoDot();
    void rmExt();
    void add(const char* component);
    void add(const cstr& component);
    void addExt(const char* ext);
    void addExt(const cstr& ext);
    void addSimple(const char* text);
    void up();
    const char* last();
    const char* lastNoExt();
    void replaceSlash(); // every separator becomes this style's
    int validName(int noExtension);

    int exists();
    int createDir();
    int createIfNotExist();
    int remove();
    int removeDir();
    int dup(KVFileName& destination);
    int dupDir(KVFileName& destination);
    // Adds directories (kind 1) or other entries of the directory through names.add.
    int ls(const char* pattern, int kind, KVStrList& names, KVStrList& unused);
    int ls(const char* pattern, int kind, KVStrList& names);
    void setBackupName();
    int makeBackup();
    // Turns folder/name.ext into folder/nameN.ext with the next free N and creates that file
    // exclusively (empty), so no one else can take the name; returns N, or 0 when it cannot.
    int makeVersion();
    int checkMagic(KVStrList& magics, int& index);

private:
    void adopt(char* buffer);
    bool isDriveRoot() const;
    bool isBareDrive() const;
    const char* lastSeparator() const; // at index 1 or later, or null

    char* m_path;
    KVPathStyle m_style = KVPathStyle::Posix;
};

int strfilequal(const char* a, const char* b);
int strfilecmp(const char* a, const char* b);
int strnfilecmp(const char* a, const char* b, unsigned n);
int KVIsSpecialDir(const char* name);
// Just after the last '\' or '/' at index 1 or later; the whole path when there is none.
const char* KVBaseName(const char* path);
int KVValidFileName(const char* name, int noExtension);
// Copies into a new file beside the destination, then renames it over; refuses a file onto itself.
int KVFileDup(const char* source, const char* destination);
// Tree walks never follow symbolic links: a link is removed or copied as a link.
int KVRemoveDir(const char* path);
int KVDupDir(const char* source, const char* destination);
