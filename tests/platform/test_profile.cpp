/*
 * Tests the INI profile store at three levels: CProfileFile on its own files, CProfileSection with
 * its registry-like paths, and CRecentFileList, which keeps its names in the application's
 * profile. SetValue writes to disk at once, so most checks open the same path with a second object
 * or compare the raw bytes. A Batch gathers several changes into one replacement of the file. The
 * later tests cover what protects a profile shared by programs: merging with changes on disk, a
 * lock on the folder, and refusing to write over something that cannot be read.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "platform/CProfileFile.h"
#include "platform/CProfileSection.h"
#include "platform/CRecentFileList.h"

namespace {
// Returns an empty array when the file cannot be opened, so a missing file and an empty one look
// the same to the caller.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// The return type must be void, because ASSERT_TRUE leaves the function with a plain return. A
// failure ends this helper but not the test that called it.
void writeAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}
} // namespace

TEST(ProfileFile, KeepsEntryOrderAndIgnoresCase) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.ini");
    writeAll(
        path,
        "; kept comment\n[Language]\nZulu=ZU\nEnglish=EN\r\nAlpha = AL \n[Orevane]\nVersion=4.2\n");
    CProfileFile p(path);
    ASSERT_TRUE(p.Load());
    // Entries come in file order and in the file's spelling, whatever case is used to ask. The
    // sample mixes line endings and puts blanks around "Alpha = AL " to show that neither reaches
    // the names or values.
    EXPECT_EQ(p.Entries("LANGUAGE"), QStringList({"Zulu", "English", "Alpha"}));
    EXPECT_EQ(p.Value("language", "alpha"), "AL");
    EXPECT_EQ(p.Value("OREVANE", "VERSION"), "4.2");
    // Starts as true so that the false below can only come from the call.
    bool found = true;
    EXPECT_EQ(p.Value("Orevane", "Missing", &found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(p.Value("Nowhere", "Version"), "");
    // Writing an entry in another case replaces it in place; a new entry goes last.
    ASSERT_TRUE(p.SetValue("language", "ENGLISH", "en-GB"));
    ASSERT_TRUE(p.SetValue("Language", "Beta", "BE"));
    CProfileFile again(path);
    ASSERT_TRUE(again.Load());
    // "English" keeps its place and its spelling although it was written as "ENGLISH"; just the
    // value changed.
    EXPECT_EQ(again.Entries("Language"), QStringList({"Zulu", "English", "Alpha", "Beta"}));
    EXPECT_EQ(again.Value("Language", "English"), "en-GB");
    EXPECT_TRUE(readAll(path).startsWith("; kept comment\n"));
}

TEST(ProfileFile, RoundTrip) {
    QTemporaryDir dir;
    const QString path = dir.filePath("sub/p.ini"); // the folder is made on first write
    CProfileFile p(path);
    // Loading succeeds though neither the file nor its folder exists yet: a missing profile counts
    // as an empty one.
    ASSERT_TRUE(p.Load());
    ASSERT_TRUE(p.SetValue("Settings", "MainPlacement", "0 1 -1 -1 -1 -1 10 20 610 420"));
    ASSERT_TRUE(
        p.SetValue("Settings", "LastFile", QString::fromLatin1("/home/r\xe9sum\xe9/p.vrp")));
    ASSERT_TRUE(p.SetValue("Dovrin Prefs", "ToolTips", "0"));
    ASSERT_TRUE(p.SetValue("Settings", "Empty", ""));
    CProfileFile q(path);
    ASSERT_TRUE(q.Load());
    EXPECT_EQ(q.Sections(), QStringList({"Settings", "Dovrin Prefs"}));
    EXPECT_EQ(q.Value("Settings", "LastFile"), QString::fromLatin1("/home/r\xe9sum\xe9/p.vrp"));
    // The entry with the empty value is not read back by name; comparing the serialized bytes
    // covers it, as a lost "Empty=" line would differ.
    EXPECT_EQ(q.Serialize(), p.Serialize());
    EXPECT_EQ(readAll(path), p.Serialize());
}

TEST(ProfileFile, RefusesWhatItCannotStore) {
    QTemporaryDir dir;
    CProfileFile p(dir.filePath("p.ini"));
    ASSERT_TRUE(p.SetValue("S", "Kept", "v"));
    // The bytes on disk are kept for comparison, since a refused change must not rewrite the file
    // either.
    const QByteArray before = readAll(dir.filePath("p.ini"));
    EXPECT_FALSE(p.SetValue("S", "Name", QString::fromUtf8("\xe2\x98\x83"))); // outside the set
    // A line break would split the value into two lines. In the next case, "a=b" with value "x"
    // would be written as "a=b=x" and read back as entry "a" with value "b=x".
    EXPECT_FALSE(p.SetValue("S", "Two", "line\nbreak"));
    EXPECT_FALSE(p.SetValue("S", "a=b", "x"));
    EXPECT_FALSE(p.SetValue("S", "", "x"));
    EXPECT_EQ(readAll(dir.filePath("p.ini")), before);
}

TEST(ProfileFile, BadFilesLoseNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.ini");
    const QByteArray good =
        "[Settings]\nLastFile=/a/b.vrp\nMainPlacement=0 1 -1 -1 -1 -1 1 2 3 4\n[Language]\nX=XX\n";
    // Truncated and bit-flipped copies still read; what they hold is kept when written back.
    for (int cut : {5, 12, 30, int(good.size()) - 3}) {
        writeAll(path, good.left(cut));
        CProfileFile p(path);
        ASSERT_TRUE(p.Load());
        p.SetValue("Extra", "K", "V");
        EXPECT_TRUE(readAll(path).startsWith(good.left(cut).left(cut - 1))) << cut;
    }
    // Flipping 0x20 changes the case of a letter, but also breaks the structure. At 0 the "["
    // becomes "{", so the first header is lost. At 28 a line feed becomes "*", which joins the
    // LastFile and MainPlacement lines.
    for (int at = 0; at < good.size(); at += 7) {
        QByteArray flipped = good;
        flipped[at] = char(flipped[at] ^ 0x20);
        writeAll(path, flipped);
        CProfileFile p(path);
        ASSERT_TRUE(p.Load());
        ASSERT_TRUE(p.SetValue("Extra", "K", "V"));
        // Compared up to the last line feed of the damaged copy; what follows that point is not
        // checked.
        EXPECT_TRUE(readAll(path).startsWith(flipped.left(flipped.lastIndexOf('\n')))) << at;
    }
    // A folder where the file should be: read fails, and nothing is written over it.
    const QString folder = dir.filePath("asdir");
    ASSERT_TRUE(QDir().mkpath(folder));
    CProfileFile d(folder);
    EXPECT_FALSE(d.Load());
    // The failed load marks the object read-only, and that is what makes the SetValue below fail.
    EXPECT_TRUE(d.IsReadOnly());
    EXPECT_FALSE(d.SetValue("S", "K", "V"));
}

TEST(ProfileSection, LastPathComponentNamesTheSection) {
    CProfileSection bar(QStringLiteral("Settings\\Toolbar2"));
    EXPECT_EQ(bar.Name(), "Toolbar2");
    CProfileSection plain(QStringLiteral("Dovrin Prefs"));
    EXPECT_EQ(plain.Name(), "Dovrin Prefs");
    QString v = "42";
    // WriteValue reports success with a value other than 0, while GetEntries below returns 0
    // although it finds a name, so its result is not a count.
    EXPECT_NE(bar.WriteValue("Entry", v), 0);
    QString back;
    // The path differs in its folders and in case, yet reaches the same section, because just the
    // last component counts and names ignore case.
    CProfileSection(QStringLiteral("A\\B\\toolbar2")).ReadValue("ENTRY", back);
    EXPECT_EQ(back, "42");
    QStringList names;
    EXPECT_EQ(bar.GetEntries(&names), 0);
    EXPECT_EQ(names, QStringList({"Entry"}));
    CProfileSection none(QStringLiteral("Absent"));
    // "back" still holds "42" here, so reading an absent entry must clear the output and not leave
    // the old text.
    none.ReadValue("x", back);
    EXPECT_EQ(back, "");
}

TEST(ProfileSection, EntriesBeyondTheNameBufferAreNotListed) {
    CProfileSection s(QStringLiteral("ManyNames"));
    QString v = "1";
    // 300 names of 15 characters with terminators: 4800 bytes, more than the 4096-byte buffer.
    for (int i = 0; i < 300; ++i)
        s.WriteValue(QStringLiteral("Entry%1").arg(i, 10, 10, QLatin1Char('0')), v);
    QStringList names;
    s.GetEntries(&names);
    // Each name takes 15 characters and a terminator, 16 bytes. With one byte of the 4096 held
    // back, 4095 / 16 gives 255 whole names, and the other 45 are left out.
    EXPECT_EQ(names.size(), 4095 / 16);
    EXPECT_EQ(names.first(), "Entry0000000000");
}

TEST(RecentFiles, NewestFirstFourAtMostKeptInTheProfile) {
    CRecentFileList list(4, "Recent Test");
    for (const char* f : {"/a.vrp", "/b.vrp", "/c.vrp", "/d.vrp", "/b.vrp", "/e.vrp"})
        list.Add(f);
    // After the first four the order is d, c, b, a. Adding b again moves it to the front without a
    // second copy: b, d, c, a. Then e pushes out a, the oldest.
    EXPECT_EQ(list.Files(), QStringList({"/e.vrp", "/b.vrp", "/d.vrp", "/c.vrp"}));
    list.WriteList();
    CRecentFileList again(4, "Recent Test");
    again.ReadList();
    EXPECT_EQ(again.Files(), list.Files());
    again.Remove(0);
    again.WriteList();
    CRecentFileList third(4, "Recent Test");
    third.ReadList();
    EXPECT_EQ(third.Files(), QStringList({"/b.vrp", "/d.vrp", "/c.vrp"}));
    // The list shrank from four names to three, so writing it must also clear the fourth entry, or
    // "/c.vrp" would come back twice.
    EXPECT_EQ(CProfileFile::Application().Value("Recent Test", "File4"), "");
}

TEST(ProfileFile, ValuesKeepTheirBlanks) {
    QTemporaryDir dir;
    const QString path = dir.filePath("schema.ini");
    CProfileFile p(path);
    ASSERT_TRUE(p.SetValue("sales.txt", "ExtendedFormat", "\t "));
    ASSERT_TRUE(p.SetValue("sales.txt", "Format", "Delimited( )"));
    ASSERT_TRUE(p.SetValue("sales.txt", "Padded", "  two  "));
    ASSERT_TRUE(p.SetValue("sales.txt", "Quoted", "\"q\""));
    ASSERT_TRUE(p.SetValue("sales.txt", "TextDelimiter", "\""));
    // Quotes are added where reading would otherwise change the value: blanks at either end, or a
    // pair of quotes already around it. The blank inside "Delimited( )" and the single quote
    // character need none, since reading leaves both alone.
    EXPECT_EQ(readAll(path), "[sales.txt]\nExtendedFormat=\"\t \"\nFormat=Delimited( )\n"
                             "Padded=\"  two  \"\nQuoted=\"\"q\"\"\nTextDelimiter=\"\n");
    CProfileFile q(path);
    ASSERT_TRUE(q.Load());
    for (const char* key : {"ExtendedFormat", "Format", "Padded", "Quoted", "TextDelimiter"})
        EXPECT_EQ(q.Value("sales.txt", key), p.Value("sales.txt", key)) << key;
    EXPECT_EQ(q.Value("sales.txt", "ExtendedFormat"), "\t ");
    // As the platform reads a file written elsewhere: blanks dropped, then one pair of quotes.
    q.Parse("[s]\na = \t plain \t\nb=' single '\nc=\"  \"\nd=\"open\ne=x\"\n");
    EXPECT_EQ(q.Value("s", "a"), "plain");
    EXPECT_EQ(q.Value("s", "b"), " single ");
    EXPECT_EQ(q.Value("s", "c"), "  ");
    EXPECT_EQ(q.Value("s", "d"), "\"open");
    EXPECT_EQ(q.Value("s", "e"), "x\"");
    // A value that ends with a carriage return keeps it when written out again.
    q.Parse("[s]\nr=v\r\r\n[S]\nlater=1\n");
    EXPECT_EQ(q.Value("s", "r"), "v\r");
    EXPECT_EQ(q.Sections(), QStringList({"s"})); // a repeated header continues its section
    // An object without a path works in memory alone, which is enough for Parse and Serialize.
    CProfileFile back;
    back.Parse(q.Serialize());
    EXPECT_EQ(back.Value("s", "r"), "v\r");
    EXPECT_EQ(back.Value("s", "later"), "1");
}

TEST(ProfileFile, AnEntryThatLooksLikeAHeaderWhenWrittenIsQuoted) {
    // The entry "[" = "]" would be written as the header "[=]" and take the next entries along.
    CProfileFile first;
    // The first line opens a section with an empty name. The next two start with "[" but end with
    // a quote and not "]", so they are entries, named "[" and "[k".
    first.Parse("[]\n[=']'\n[k = 'v]'\nnext=1\n");
    ASSERT_EQ(first.Value("", "["), "]");
    const QByteArray written = first.Serialize();
    // The double quotes end the line with something other than "]", which keeps it an entry when
    // it is read again.
    EXPECT_TRUE(written.contains("[=\"]\"\n")) << written.constData();
    CProfileFile back;
    back.Parse(written);
    EXPECT_EQ(back.Sections(), first.Sections());
    for (const char* key : {"[", "[k", "next"})
        EXPECT_EQ(back.Value("", key), first.Value("", key)) << key;
    EXPECT_EQ(back.Value("", "next"), "1");
}

TEST(ProfileFile, RemovesASectionAndWritesABatchAsOneFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("schema.ini");
    writeAll(path, "; made by hand\n[a.txt]\nFormat=TabDelimited\nCol1=x Char Width 3\n"
                   "[B.TXT]\nFormat=CSVDelimited\n");
    CProfileFile p(path);
    ASSERT_TRUE(p.Load());
    ASSERT_TRUE(p.RemoveSection("A.txt"));
    // The hand-written comment above the removed section stays, as it stands before the header and
    // is no part of it.
    EXPECT_EQ(readAll(path), "; made by hand\n[B.TXT]\nFormat=CSVDelimited\n");
    EXPECT_TRUE(p.RemoveSection("absent")); // nothing to remove is no failure
    // Delete a section and write it again in one replacement.
    CProfileFile::Batch batch(p);
    batch.RemoveSection("b.txt");
    batch.SetValue("b.txt", "ColNameHeader", "True");
    batch.SetValue("b.txt", "Format", "FixedLength");
    batch.SetValue("b.txt", "Col1", "name Char Width 10");
    ASSERT_TRUE(batch.Commit());
    EXPECT_EQ(readAll(path), "; made by hand\n[b.txt]\nColNameHeader=True\nFormat=FixedLength\n"
                             "Col1=name Char Width 10\n");
    // One change that cannot be stored: none is made.
    CProfileFile::Batch refused(p);
    refused.RemoveSection("b.txt");
    refused.SetValue("b.txt", "Col1", "two\nlines");
    EXPECT_FALSE(refused.Commit());
    // The removal alone could have been carried out, but the bad value makes the whole batch fail.
    // The three entries remain both in memory and on disk.
    EXPECT_EQ(p.Entries("b.txt").size(), 3);
    EXPECT_TRUE(readAll(path).contains("Col1=name"));
    // No temporary or lock file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"schema.ini"}));
}

TEST(ProfileFile, TwoProgramsKeepEachOthersChanges) {
    QTemporaryDir dir;
    const QString path = dir.filePath("vorel.ini");
    writeAll(path, "[Orevane]\nLanguage=EN\n");
    // Two objects on one path stand for two programs. Both load before either writes, so a save
    // that simply wrote its own copy would drop the other's entry.
    CProfileFile first(path), second(path);
    ASSERT_TRUE(first.Load());
    ASSERT_TRUE(second.Load());
    ASSERT_TRUE(first.SetValue("Settings", "LastFile", "/p/a.vrp"));
    ASSERT_TRUE(second.SetValue("Dovrin Prefs", "ToolTips", "0"));
    ASSERT_TRUE(first.SetValue("Orevane", "Language", "FR"));
    EXPECT_EQ(second.Value("Orevane", "Language"), "FR"); // reads see the other's writes
    CProfileFile after(path);
    ASSERT_TRUE(after.Load());
    EXPECT_EQ(after.Value("Settings", "LastFile"), "/p/a.vrp");
    EXPECT_EQ(after.Value("Dovrin Prefs", "ToolTips"), "0");
    EXPECT_EQ(after.Value("Orevane", "Language"), "FR");
    // Writing at the same moment: the lock lets each change through whole.
    auto writer = [&path](const char* prefix) {
        // Each thread has its own object, so the two meet only at the file and its lock.
        CProfileFile p(path);
        p.Load();
        for (int i = 0; i < 60; ++i)
            EXPECT_TRUE(p.SetValue("Race", QStringLiteral("%1%2").arg(prefix).arg(i), "v"));
    };
    std::thread a(writer, "a"), b(writer, "b");
    a.join();
    b.join();
    after.Load();
    // Two writers with 60 names each, a0 to a59 and b0 to b59, make 120. A smaller count would
    // mean that one save had overwritten another.
    EXPECT_EQ(after.Entries("Race").size(), 120);
}

TEST(ProfileFile, AFailedWriteIsReported) {
    QTemporaryDir dir;
    const QString path = dir.filePath("vorel.ini");
    CProfileFile p(path);
    ASSERT_TRUE(p.SetValue("S", "K", "before"));
    // Another program holds the lock on the folder and does not let go.
    const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // flock ties the lock to this opening of the folder, so it also blocks other openings in the
    // same process. That lets one test play both programs.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    CProfileFile other(path);
    ASSERT_TRUE(other.Load());
    // Without the lock the change is refused and reported, not written anyway.
    EXPECT_FALSE(other.SetValue("S", "K", "after"));
    ::close(fd);
    // Closing the descriptor has released the lock, so the writes below are not held up by it.
    EXPECT_EQ(readAll(path), "[S]\nK=before\n");
    // The file became something that cannot be read: nothing is written over it.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkdir(path));
    // The object still holds good values from before, but it must not put them in place of a path
    // it can no longer read as a file.
    EXPECT_FALSE(p.SetValue("S", "K", "again"));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(ProfileFile, ALinkedProfileStaysALink) {
    QTemporaryDir dir;
    const QString target = dir.filePath("real.ini");
    const QString link = dir.filePath("vorel.ini");
    writeAll(target, "[S]\nK=1\n");
    ASSERT_TRUE(QFile::link(target, link));
    CProfileFile p(link);
    ASSERT_TRUE(p.Load());
    ASSERT_TRUE(p.SetValue("S", "K", "2"));
    // Replacing the file at the link's own path would turn the link into a plain file and leave
    // the target with the old value. The write has to go to the file the link points to.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(target), "[S]\nK=2\n");
}
