#pragma once
// The description of a project as it is printed: objects with their types and ranges, the
// names of trees, results and pictures, and the building options of setups. Written into a
// formatted stream; every routine stops writing once the stream's stop flag is set.
#include <QStringList>
#include <memory>

#include "util/fostream.h"

struct CPrintInfo;
class KVAttributeArray;
struct KVPrintOptions;
class KVIndPreferences;
class KVProject;
class winpcfostream;
class winpcostream;

class CProjectPrintout {
public:
    explicit CProjectPrintout(KVProject* project);

    // The whole printout of the choices.
    void Print(const KVPrintOptions& options, fostream& out);

    void PrintObjects(fostream& out);
    static void PrintObjectsOf(const KVAttributeArray& dictionary, fostream& out);
    void PrintTreeList(fostream& out);
    void PrintResultList(fostream& out);
    void PrintPictureList(fostream& out);
    void PrintSetup(KVIndPreferences* setup, fostream& out);
    void PrintOption(const char* key, KVIndPreferences* setup, const QStringList& labels,
                     const QStringList& keys, fostream& out, int byName);
    void PrintObjectOptions(fostream& out, KVIndPreferences* setup, const QStringList& labels,
                            const QStringList& keys);
    // A heading line: bold (and underlined for titles), the heading, normal, line end.
    void PrintHeading(int index, const QStringList& headings, fostream& out,
                      bool underline = false);

    static void OptionLabel(const QString& key, const QStringList& keys, const QStringList& labels,
                            QString* out);
    static void OptionChoiceText(const QString& key, const QStringList& keys,
                                 const QStringList& labels, int value, QString* out);
    static QStringList Titles();

    // A line end: the busy callback is asked, then a line feed.
    static void LineEnd(fostream& out);
    static bool Stopped(fostream& out);

private:
    static void Put(fostream& out, const QString& text);
    void PutObjectName(fostream& out, int32_t object);

    KVProject* m_project;
};

// The two printing streams of a job over its printer: the page layout of every printout
// (margins 72, 72, 50, 50 points; the data file's name at the top and the page number at the
// foot, 20 points from the edges). The first page's pass writes the whole text and the streams
// keep it; later pages lay out only their own part of it.
class CPrintoutStreams {
public:
    CPrintoutStreams(CPrintInfo& info, const char* face, int pointSize);
    ~CPrintoutStreams();
    // Clears continuePrinting past the last page the text reached.
    void PrepareDC(CPrintInfo& info);
    void BeginPage(CPrintInfo& info, KVProject* project);
    // After BeginPage: the page laid out from the kept text; false when the writer must write.
    bool ReplayPage();
    void EndPage();
    winpcfostream& Out() { return *m_formatted; }

private:
    std::unique_ptr<winpcostream> m_printer;
    std::unique_ptr<winpcfostream> m_formatted;
    std::string m_header;
};
