/*
 * Writes a project's description as formatted text and lays it out on printer pages. Print goes
 * through the sections chosen in KVPrintOptions, skipping each one once Stopped is true, and hands
 * setups to PrintSetup, which prints option by option through PrintOption. Labels, headings and
 * keys are comma-separated resource strings addressed by position, so their order is part of the
 * contract with this code. CPrintoutStreams owns the two streams beneath; for a page it expects
 * BeginPage, then ReplayPage or a fresh write, then EndPage.
 */
#include "windows/project/CProjectPrintout.h"

#include <QPainter>
#include <sstream>

#include "data/KVAttributeArray.h"
#include "data/KVDataBase.h"
#include "data/KVIndPreferences.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndTree.h"
#include "platform/CPrintJob.h"
#include "platform/DataText.h"
#include "platform/VorelResources.h"
#include "project/KVPictureRecord.h"
#include "project/KVProject.h"
#include "project/KVReport.h"
#include "util/KVDate.h"
#include "util/cstr.h"
#include "util/winpcostream.h"
#include "windows/project/CAttributeRows.h"
#include "windows/project/KVPrintOptions.h"
#include "windows/project/ProjectTexts.h"

namespace {
// Commas separate the entries, so an entry can't contain one, and adding an entry in the middle
// shifts the indexes used by the callers.
QStringList list(unsigned id) {
    RegisterProjectTexts();
    return VorelRes::String(id).split(QLatin1Char(','));
}

// Null without a project or a database; callers then print no objects, or fall back to object
// numbers.
const KVAttributeArray* dictionaryOf(KVProject* project) {
    return project && project->GetDataBase() ? &project->GetDataBase()->getAttributeArray()
                                             : nullptr;
}

// Brings back the engine's setup when the printout is done with another one.
struct SetupFor {
    KVIndMotor* motor;
    KVIndPreferences* previous;
    // The old setup is read in the initialiser, before the body installs the new one. With a null
    // motor both ends do nothing.
    SetupFor(KVIndMotor* m, KVIndPreferences* setup)
        : motor(m), previous(m ? m->getPreferences() : nullptr) {
        if (motor) motor->setPreferences(setup);
    }
    ~SetupFor() {
        if (motor) motor->setPreferences(previous);
    }
};
} // namespace

CProjectPrintout::CProjectPrintout(KVProject* project) : m_project(project) {}

QStringList CProjectPrintout::Titles() {
    return list(ProjectIds::PrintTitles);
}

// A stream that has failed counts as stopped too, so the loops don't go on writing into it.
bool CProjectPrintout::Stopped(fostream& out) {
    return out.stopped() || !out.stream().good();
}

void CProjectPrintout::LineEnd(fostream& out) {
    out.busy();
    out.put("\n");
}

void CProjectPrintout::Put(fostream& out, const QString& text) {
    // Text that can't be converted is left out as a whole, not printed in part.
    std::string bytes;
    // The texts come from the string table, which holds the data's characters only.
    if (QStringToData(text, &bytes)) out.put(bytes.c_str());
}

void CProjectPrintout::PutObjectName(fostream& out, int32_t object) {
    const KVAttributeArray* dictionary = dictionaryOf(m_project);
    // With 5 objects, id 4 prints a name, while 5 and -1 print as numbers.
    if (dictionary && object >= 0 && object < dictionary->getCount())
        out.put(dictionary->getName(object));
    else
        out.put(int(object)); // an id past the objects: its number, never a read past them
}

void CProjectPrintout::PrintHeading(int index, const QStringList& headings, fostream& out,
                                    bool underline) {
    out << FO_BOLD;
    if (underline) out << FO_UL;
    // value() gives an empty string for an index past the list, so a short resource string leaves
    // a blank heading instead of failing.
    Put(out, headings.value(index));
    out << FO_NORMAL;
    LineEnd(out);
}

void CProjectPrintout::Print(const KVPrintOptions& options, fostream& out) {
    // Sections pick their titles by fixed position, which is not the printing order: results use
    // entry 5 and come before pictures, which use entry 4.
    const QStringList titles = Titles();
    const auto title = [&](const QString& text) {
        out << FO_BOLD << FO_UL;
        Put(out, text);
        out << FO_NORMAL;
        LineEnd(out);
    };
    if (options.objects && !Stopped(out)) {
        title(titles.value(1));
        out << FO_TAB;
        PrintObjects(out);
        out << FO_ENDTAB;
        LineEnd(out);
    }
    if (options.trees && !Stopped(out)) {
        title(titles.value(3));
        out << FO_TAB;
        PrintTreeList(out);
        out << FO_ENDTAB;
    }
    if (options.results && !Stopped(out)) {
        title(titles.value(5));
        out << FO_TAB;
        PrintResultList(out);
        out << FO_ENDTAB;
    }
    if (options.pictures && !Stopped(out)) {
        title(titles.value(4));
        out << FO_TAB;
        PrintPictureList(out);
        out << FO_ENDTAB;
    }
    if (options.records && !Stopped(out)) {
        title(titles.value(6));
        if (options.recordsChoice == 0)
            title(titles.value(7));
        else if (options.recordsChoice == 1)
            LineEnd(out);
        LineEnd(out);
    }
    if (options.buildingOptions && !Stopped(out) && m_project) {
        title(titles.value(8));
        out << FO_TAB;
        KVIndMotor* motor = m_project->GetMotor();
        // Choice 0 prints the engine's current setup and choice 2 prints each setup of the project
        // under its name. With another value the section holds just its title.
        if (options.setups == 0 && motor) {
            KVIndPreferences* current = motor->getPreferences();
            // The name is found by comparing pointers, because the motor gives the setup without
            // its name. A current setup that is not in the project's list is still printed, only
            // without a name line.
            for (int32_t i = 0; i < m_project->GetSetupCount(); ++i)
                if (m_project->GetSetup(i) == current)
                    title(DataToQString(m_project->GetSetupName(i)));
            if (current) PrintSetup(current, out);
        } else if (options.setups == 2) {
            for (int32_t i = 0; i < m_project->GetSetupCount() && !Stopped(out); ++i) {
                title(DataToQString(m_project->GetSetupName(i)));
                PrintSetup(m_project->GetSetup(i), out);
            }
        }
        out << FO_ENDTAB;
    }
    // Reached after a stop as well, so what was already written is passed on.
    out.stream().flush();
}

void CProjectPrintout::PrintObjects(fostream& out) {
    if (const KVAttributeArray* dictionary = dictionaryOf(m_project))
        PrintObjectsOf(*dictionary, out);
}

void CProjectPrintout::PrintObjectsOf(const KVAttributeArray& dict, fostream& out) {
    const KVAttributeArray* dictionary = &dict;
    const QStringList types = list(ProjectIds::TypeNames);
    for (int32_t i = 0; i < dictionary->getCount() && !Stopped(out); ++i) {
        const int32_t type = dictionary->getType(i);
        out.put(dictionary->getName(i));
        out.put("(");
        out.put(dictionary->getLabel(i));
        out.put(") ");
        out << FO_ITALIC;
        // Types 0 to 3 select their own entry; another value, say 7 or -1, takes entry 4.
        Put(out, types.value(type >= 0 && type <= 3 ? type : 4));
        out.put(" ");
        out << FO_NORMAL;
        if (KVIsSymbolicType(type)) {
            // The list of values may be missing, in which case the line ends after the type name.
            // Three values come out as "a, b, c".
            const KVStrList* values = dictionary->valueNames[i];
            for (int32_t v = 0; values && v < values->getCount(); ++v) {
                if (v > 0) out.put(", ");
                out.put((*values)[v]);
            }
        } else {
            // A missing or short range is filled up with zeros: a list holding just 2.5 gives lo
            // 2.5 and hi 0.
            const T_KVList<double>* range = dictionary->ranges[i];
            const double lo = range && range->getCount() > 0 ? (*range)[0] : 0.0;
            const double hi = range && range->getCount() > 1 ? (*range)[1] : 0.0;
            // Relies on the date and time types being consecutive, with kKVDate first and
            // kKVDateTime last. Their bounds are stored as doubles like other ranges but printed
            // as dates.
            if (type >= kKVDate && type <= kKVDateTime) {
                out.put("[");
                KVFormatOLEDate(out.stream(), lo);
                out.put("\n ; ");
                KVFormatOLEDate(out.stream(), hi);
                out.put("\n]");
            } else {
                cstr low, high;
                low.set(lo);
                high.set(hi);
                out.put("[");
                out.put(low.c());
                out.put(", ");
                out.put(high.c());
                out.put("]");
            }
        }
        LineEnd(out);
    }
}

void CProjectPrintout::PrintTreeList(fostream& out) {
    // The project is tested in the loop condition, so without one the list is simply empty. The
    // stop state is asked again before each name.
    for (int32_t i = 0; m_project && i < m_project->GetTreeCount() && !Stopped(out); ++i) {
        out.put(m_project->GetTree(i)->getName());
        LineEnd(out);
    }
}

void CProjectPrintout::PrintResultList(fostream& out) {
    for (int32_t i = 0; m_project && i < m_project->GetResultCount() && !Stopped(out); ++i) {
        out.put(m_project->GetResult(i)->getName());
        LineEnd(out);
    }
}

void CProjectPrintout::PrintPictureList(fostream& out) {
    for (int32_t i = 0; m_project && i < m_project->GetPictureCount() && !Stopped(out); ++i) {
        out.put(m_project->GetPicture(i)->getName());
        LineEnd(out);
    }
}

void CProjectPrintout::OptionLabel(const QString& key, const QStringList& keys,
                                   const QStringList& labels, QString* out) {
    // keys and labels run in parallel: the key's position selects the label. An unknown key gives
    // index -1, for which value() returns an empty string. In an entry such as "Method|A;B;C" the
    // part before the bar, "Method", is the label.
    const QString label = labels.value(int(keys.indexOf(key)));
    *out = label.section(QLatin1Char('|'), 0, 0);
}

void CProjectPrintout::OptionChoiceText(const QString& key, const QStringList& keys,
                                        const QStringList& labels, int value, QString* out) {
    // Cleared first because PrintOption passes the string that still holds the label; without this
    // an unknown choice would print the label a second time.
    out->clear();
    const QString label = labels.value(int(keys.indexOf(key)));
    const qsizetype bar = label.indexOf(QLatin1Char('|'));
    if (bar < 0) return;
    // For "Method|A;B;C" value 1 gives "B", while 3 or -1 leaves the result empty.
    const QStringList choices = label.mid(bar + 1).split(QLatin1Char(';'));
    if (value >= 0 && value < choices.size()) *out = choices[value];
}

void CProjectPrintout::PrintOption(const char* key, KVIndPreferences* setup,
                                   const QStringList& labels, const QStringList& keys,
                                   fostream& out, int byName) {
    if (!setup || Stopped(out)) return;
    // A key the setup doesn't know gives a negative id, and the option is left out before its
    // label is written.
    const int id = setup->getSelector(key);
    const prefRecord* record = id >= 0 ? setup->getRecord(id) : nullptr;
    if (!record) return;
    // The same spelling of the key has to work twice: for the setup's selector above and for
    // finding the label in keys.
    const QString k = QString::fromLatin1(key);
    QString text;
    OptionLabel(k, keys, labels, &text);
    Put(out, text);
    out.put(" ");
    switch (record->type) {
    case kPrefFlag:
    case kPrefChoice: {
        int32_t value = 0;
        setup->get(id, &value);
        OptionChoiceText(k, keys, labels, value, &text);
        Put(out, text);
        break;
    }
    case kPrefNumber: {
        int32_t value = 0;
        setup->get(id, &value);
        // byName tells whether the number is an object id. The value 2 prints as the name of
        // object 2 with it and as 2 without it; -1 stands for no object, so only the label
        // appears.
        if (!byName)
            out.put(int(value));
        else if (value != -1)
            PutObjectName(out, value);
        break;
    }
    case kPrefReal: {
        double value = 0;
        setup->get(id, &value);
        out.put(value);
        break;
    }
    case kPrefNumbers: {
        T_KVList<int32_t> values;
        setup->get(id, &values);
        // An empty list prints the word stored under the key "none", so the label doesn't stand
        // alone.
        if (values.getCount() == 0) {
            OptionLabel(QStringLiteral("none"), keys, labels, &text);
            Put(out, text);
        }
        for (int32_t i = 0; i < values.getCount(); ++i) {
            if (byName)
                PutObjectName(out, values[i]);
            else
                out.put(int(values[i]));
            out.put(" ");
        }
        break;
    }
    case kPrefReals: {
        T_KVList<double> values;
        setup->get(id, &values);
        for (int32_t i = 0; i < values.getCount(); ++i) {
            out.put(values[i]);
            out.put(" ");
        }
        break;
    }
    case kPrefObjectFlags: {
        T_KVList<int32_t> values;
        setup->get(id, &values);
        // One choice text for each flag, in list order. A flag outside the choices adds just the
        // space.
        for (int32_t i = 0; i < values.getCount(); ++i) {
            OptionChoiceText(k, keys, labels, values[i], &text);
            Put(out, text);
            out.put(" ");
        }
        break;
    }
    default:
        return;
    }
    LineEnd(out);
}

void CProjectPrintout::PrintObjectOptions(fostream& out, KVIndPreferences* setup,
                                          const QStringList& labels, const QStringList& keys) {
    T_KVList<int32_t> objects, flags;
    T_KVList<double> weights;
    // objects holds ids, while weights and flags are matched to it by position in the list, not by
    // object id.
    setup->get(KVIndPreferences::kAttributes, &objects);
    setup->get(KVIndPreferences::kAttributesWeight, &weights);
    setup->get(KVIndPreferences::kAttrUnknownIsValue, &flags);
    const QStringList yesNo = list(ProjectIds::YesNo);
    QString weightLabel, unknownText;
    OptionLabel(QStringLiteral("attributesWeight"), keys, labels, &weightLabel);
    OptionChoiceText(QStringLiteral("attrUnknownIsValue"), keys, labels, 0, &unknownText);
    for (int32_t i = 0; i < objects.getCount() && !Stopped(out); ++i) {
        PutObjectName(out, objects[i]);
        out.put("; ");
        Put(out, weightLabel);
        out.put(" ");
        // The three lists may differ in length: a missing weight or flag counts as none.
        const bool included = i < weights.getCount() && weights[i] > 0;
        // Entry 0 is the yes text and entry 1 the no text: a weight of 0.5 picks entry 0, a weight
        // of 0 or a missing one picks entry 1.
        Put(out, yesNo.value(included ? 0 : 1).toLower());
        if (i < flags.getCount() && flags[i] != 0) {
            out.put("; ");
            Put(out, unknownText);
        }
        LineEnd(out);
    }
}

void CProjectPrintout::PrintSetup(KVIndPreferences* setup, fostream& out) {
    if (!setup || Stopped(out)) return;
    // The three lists are loaded once here and passed down, so PrintOption doesn't split the
    // resource strings again for each option.
    const QStringList labels = list(ProjectIds::PrintOptionLabels);
    const QStringList headings = list(ProjectIds::PrintSetupHeadings);
    const QStringList keys = list(ProjectIds::PrintOptionKeys);
    QString none;
    OptionLabel(QStringLiteral("none"), keys, labels, &none);
    const auto flag = [setup](int id) {
        // Starts at 0, so an option that get leaves untouched reads as switched off.
        int32_t value = 0;
        setup->get(id, &value);
        return value != 0;
    };

    PrintOption("concept", setup, labels, keys, out, 1);
    PrintHeading(0, headings, out);
    PrintOption("sortedAttributes", setup, labels, keys, out, 1);
    PrintHeading(1, headings, out);
    PrintObjectOptions(out, setup, labels, keys);

    // Both stay true when the target can't be determined, so the options for symbolic and for
    // numeric targets are then printed alike. Once the target is known exactly one of them is
    // true.
    bool symbolic = true, numeric = true;
    {
        KVIndMotor* motor = m_project ? m_project->GetMotor() : nullptr;
        // The motor is asked for its target while this setup is installed, since the setup printed
        // need not be the current one. The enclosing block ends right after the type is read,
        // which puts the previous setup back before printing goes on.
        SetupFor current(motor, setup);
        const int32_t target = motor ? motor->getConcept() : -1;
        const KVAttributeArray* dictionary = dictionaryOf(m_project);
        // Guards the type lookup: without a motor the target is -1, and an id past the objects is
        // not looked up either.
        if (target >= 0 && dictionary && target < dictionary->getCount()) {
            symbolic = KVIsSymbolicType(dictionary->getType(target));
            numeric = !symbolic;
        }
    }

    PrintHeading(2, headings, out);
    // Records whether a limit was printed, so that a heading with no active limit is followed by
    // the "none" text.
    bool printed = false;
    if (flag(KVIndPreferences::kDepthLimit)) {
        PrintOption("maxDepth", setup, labels, keys, out, 0);
        printed = true;
    }
    if (flag(KVIndPreferences::kExampleNumberLimit)) {
        PrintOption("minExampleNumber", setup, labels, keys, out, 0);
        printed = true;
    }
    // This constant is shown only where the target may be numeric; the khi2 threshold below is its
    // counterpart for symbolic targets.
    if (numeric && flag(KVIndPreferences::kPrePruneCalculation)) {
        PrintOption("prePruneConstant", setup, labels, keys, out, 0);
        printed = true;
    }
    if (!printed) {
        Put(out, none);
        LineEnd(out);
    }

    // Headings are chosen by index, not in sequence: the order on paper is 0, 1, 2, 6, 3, 4.
    PrintHeading(6, headings, out);
    // Reset for the second group; otherwise a limit printed above would suppress "none" here.
    printed = false;
    if (symbolic && flag(KVIndPreferences::kKhi2Test)) {
        PrintOption("khi2Threshold", setup, labels, keys, out, 0);
        printed = true;
    }
    if (flag(KVIndPreferences::kExampleLimitNumberAtt)) {
        PrintOption("minExampleNumberAtt", setup, labels, keys, out, 0);
        printed = true;
    }
    if (flag(KVIndPreferences::kExampleLimitPercentAtt)) {
        PrintOption("minExamplePercentAtt", setup, labels, keys, out, 0);
        printed = true;
    }
    if (!printed) {
        Put(out, none);
        LineEnd(out);
    }

    PrintHeading(3, headings, out);
    // The treatment is printed only when its own switch is on. This group has no "none" text, so
    // its heading can stand without lines.
    if (flag(KVIndPreferences::kUnknownTreatmentPower))
        PrintOption("unknownTreatment", setup, labels, keys, out, 0);
    if (symbolic) PrintOption("symbolicPowerMethod", setup, labels, keys, out, 0);

    PrintHeading(4, headings, out);
    PrintOption("subsetsForNotOrderedAttributes", setup, labels, keys, out, 0);
    PrintOption("withoutExampleLeaf", setup, labels, keys, out, 0);
    PrintOption("regroupNodes", setup, labels, keys, out, 0);
    PrintOption("unknownDistribution", setup, labels, keys, out, 0);
    LineEnd(out);
}

CPrintoutStreams::CPrintoutStreams(CPrintInfo& info, const char* face, int pointSize) {
    // The formatted stream is built over the printer stream, which therefore has to exist first.
    m_printer = std::make_unique<winpcostream>(&info.pages, info.painter, face, pointSize, 10);
    m_formatted = std::make_unique<winpcfostream>(*m_printer, &PrintJob::Busy);
    // Set before text is written, because ReplayPage lays out later pages from what the buffer
    // keeps.
    m_printer->buffer().keepOrders(true);
}

CPrintoutStreams::~CPrintoutStreams() {
    // Released in reverse order of creation: the formatted stream refers to the printer stream and
    // must not outlive it.
    m_formatted.reset();
    m_printer.reset();
}

void CPrintoutStreams::PrepareDC(CPrintInfo& info) {
    // Once mustContinue returns 0 for the current page, the flag becomes false and the job ends.
    info.continuePrinting = m_formatted->mustContinue(info.pages.currentPage) != 0;
}

void CPrintoutStreams::BeginPage(CPrintInfo& info, KVProject* project) {
    // Kept as a member because EndPage prints it after the page's text; without a project the
    // header is empty.
    m_header = project ? project->GetDataFileName() : "";
    m_formatted->setMargins(72, 72, 50, 50);
    // Margins are set before the page is selected, and this is repeated for each page.
    m_formatted->printOnePage(info.pages.currentPage);
}

bool CPrintoutStreams::ReplayPage() {
    // A page replayed writes no line ends: the busy callback is asked once for it.
    if (!m_printer->buffer().replayPage()) return false;
    // The written pages ask through LineEnd, so this single call keeps a replayed page from
    // passing without asking.
    m_formatted->busy();
    return true;
}

void CPrintoutStreams::EndPage() {
    // The page's text is closed off before the file name and page number are added.
    m_formatted->endOfPrint();
    m_formatted->printPageInfo(m_header.c_str(), 20);
}
