// Projects for the project-file tests: a data file in a folder of the test's own, a project
// made over it in code, and helpers to read and write project files as bytes.
#pragma once

#include "data/KVBinStream.h"
#include "data/KVError.h"
#include "data/KVIndPreferences.h"
#include "engine/KVIndMotor.h"
#include "engine/KVIndTree.h"
#include "project/KVPictureRecord.h"
#include "project/KVProject.h"
#include "project/KVProjectServices.h"
#include "project/KVReport.h"
#include "project/KVWindowLayouts.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/EngineProject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kvproject {

// A folder of the running test's own, emptied first.
inline std::string testDir() {
    std::string name = "project";
    if (const auto* t = ::testing::UnitTest::GetInstance()->current_test_info())
        name = std::string(t->test_suite_name()) + "." + t->name();
    std::filesystem::path dir = std::filesystem::path(KV_TEST_BINARY_DIR) / "work" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Twelve records: colour and size decide the class.
inline std::vector<kvtest::Column> columns() {
    using kvtest::Column;
    return {Column{"colour", 0, {"red", "blue", "green"}, {0, 0, 1, 1, 2, 2, 0, 1, 2, 0, 1, 2}},
            Column{"size", 3, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
            Column{"class", 0, {"yes", "no"}, {0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1}}};
}

inline bool writeData(const std::string& path) {
    auto c = columns();
    return kvtest::writeDataFile(path, kvtest::makeDictionary(c), c);
}

// A picture record of the test's own: a name and an opaque body of counted bytes.
class TestPicture : public KVPictureRecord {
public:
    const char* getName() const override { return name.c(); }
    void setName(const char* n) override { name = n ? n : ""; }
    int write(KVBinStream& out) const override {
        if (int e = out.write(name)) return e;
        return out.write(body);
    }
    int read(KVDataBase*, KVBinStream& in) override {
        if (int e = in.read(name)) return e;
        return in.read(body);
    }
    KVPictureRecord* clone() const override { return new TestPicture(*this); }
    static KVPictureRecord* make(KVError*, KVProject*) { return new TestPicture; }

    cstr name;
    cstr body;
};

// Installs the test picture record for one test.
struct PictureFactoryScope {
    KVPictureFactory old;
    PictureFactoryScope() : old(KVSetPictureFactory(&TestPicture::make)) {}
    ~PictureFactoryScope() { KVSetPictureFactory(old); }
};

// Answers the model's questions as the test says and records them.
class TestPrompt : public KVProjectPrompt {
public:
    int AskYesNoCancel(const char* text, const char*) override {
        questions.push_back(text);
        return answer;
    }
    cstr LocateFile(const char* proposed, const char*) override {
        proposals.push_back(proposed);
        return cstr(located.c_str());
    }
    int ReportErrors(KVError& errors) override {
        for (int32_t i = 0; i < errors.getMessages().getCount(); ++i)
            shown.push_back(errors.getMessages()[i]);
        const int marked = errors.isFatal();
        errors.clear();
        return marked;
    }
    int answer = kCancel;
    std::string located;
    std::vector<std::string> questions, proposals, shown;
};

class TestProgress : public KVProjectProgress {
public:
    void Begin(const char* caption, const char* text) override {
        texts.push_back(std::string(caption) + ": " + text);
        ++open;
    }
    void SetPos(int percent) override { positions.push_back(percent); }
    void End() override { --open; }
    std::vector<std::string> texts;
    std::vector<int> positions;
    int open = 0;
};

// A project made in code over the data file dir/name.vrd, with the object "class" to analyze.
inline std::unique_ptr<KVProject> newProject(const std::string& dir, const std::string& name) {
    const std::string data = dir + "/" + name + ".vrd";
    if (!writeData(data)) return nullptr;
    auto c = columns();
    auto project = std::make_unique<KVProject>();
    if (project->Create(data.c_str(), new KVAttributeArray(kvtest::makeDictionary(c)), "class"))
        return nullptr;
    return project;
}

// Builds a full tree over the engine's current setup and adds it under the name.
inline KVIndTree* addTree(KVProject& project, const char* name) {
    auto* tree = new KVIndTree(project.GetDataBase(), project.GetMotor(), project.GetError(),
                               project.GetDisplayDefaults());
    T_KVList<int32_t> sorted(16, 16);
    project.GetMotor()->getSortedList(sorted);
    project.GetMotor()->start(&sorted, tree, nullptr, nullptr);
    project.AddTree(tree, name);
    return tree;
}

// The bytes a project's sections give, as Save writes them.
inline std::string projectBytes(KVProject& project, const KVWindowLayouts* layouts) {
    std::ostringstream out(std::ios::binary);
    KVBinStream s(&out);
    EXPECT_EQ(project.WriteHeader(s, layouts), 0);
    EXPECT_EQ(project.WriteSetups(s), 0);
    EXPECT_EQ(project.WriteTrees(s), 0);
    EXPECT_EQ(project.WriteResults(s), 0);
    EXPECT_EQ(project.WritePictures(s), 0);
    return out.str();
}

// Hex text: pairs of digits, blanks and line ends between them, '#' to the line's end a comment.
inline std::string fromHex(const std::string& text) {
    std::string bytes;
    int high = -1;
    bool comment = false;
    for (char c : text) {
        if (c == '\n') comment = false;
        if (comment || c == '#') {
            comment = true;
            continue;
        }
        int v = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(char(high * 16 + v));
            high = -1;
        }
    }
    return bytes;
}

} // namespace kvproject

namespace kvproject {

// The hand-made version-4 file as its commented fields, in order; the data-file name (the
// project's own path with extension vrd) goes where the fixture says @datafile.
struct Field {
    std::string comment;
    std::string bytes;
};

inline std::vector<Field> fixtureFields(const std::string& dataFile) {
    std::istringstream in(readFile(std::string(KV_TEST_DATA_DIR) + "/project/version4.hex"));
    std::vector<Field> fields;
    std::string line, hex;
    auto flush = [&] {
        if (!fields.empty()) fields.back().bytes += fromHex(hex);
        hex.clear();
    };
    while (std::getline(in, line)) {
        if (line.rfind("# ", 0) == 0) {
            flush();
            fields.push_back({line.substr(2), {}});
        } else if (line == "@datafile") {
            flush();
            std::ostringstream s(std::ios::binary);
            KVBinStream b(&s);
            b.write(cstr(dataFile.c_str()));
            fields.push_back({"data-file name", s.str()});
        } else {
            hex += line + "\n";
        }
    }
    flush();
    return fields;
}

inline Field& field(std::vector<Field>& fields, const std::string& start) {
    for (Field& f : fields)
        if (f.comment.rfind(start, 0) == 0) return f;
    ADD_FAILURE() << "no field " << start;
    static Field none;
    return none;
}

inline std::string join(const std::vector<Field>& fields) {
    std::string bytes;
    for (const Field& f : fields)
        bytes += f.bytes;
    return bytes;
}

inline std::string int32Bytes(int32_t v) {
    std::string b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[size_t(i)] = char((uint32_t(v) >> (8 * i)) & 0xff);
    return b;
}

} // namespace kvproject

namespace kvproject {

// A project with two setups, two trees, a result, a picture, changed fonts and flags, and a
// layout block with records of every kind.
struct SavedProject {
    std::string dir, path;
    std::unique_ptr<KVProject> project;
    KVWindowLayouts layouts;
    PictureFactoryScope pictures;

    SavedProject() : dir(testDir()), path(dir + "/sales.vrp"), project(newProject(dir, "sales")) {
        if (!project) return;
        KVProject& p = *project;
        T_KVList<int32_t> two(16, 16);
        two.push(1);
        two.push(2);
        KVIndPreferences* second = p.NewSetupPreferences(&two);
        second->set(KVIndPreferences::kMaxDepth, int32_t(2));
        p.AddSetup(second, "Shallow");
        addTree(p, "Tree 1");
        p.GetMotor()->setPreferences(second);
        addTree(p, "Tree 2");
        auto* result = new KVReport(p.GetError(), 0, "Rules 1");
        result->setText("{\\rtf1 rules}");
        p.AddResult(result);
        auto* picture = new TestPicture;
        picture->name = "Chart 1";
        picture->body = "series";
        p.AddPicture(picture);
        KVLogFont f = p.GetWindowFont(KVProject::kModelsFont);
        f.lfHeight = -120;
        f.lfItalic = 1;
        f.lfOutPrecision = 7; // unused by the program, kept
        std::strcpy(f.lfFaceName, "DejaVu Sans");
        p.SetWindowFont(KVProject::kModelsFont, f);
        p.SetAlerterFlag(1);
        p.GetDataBase()->setToLabel(0);

        layouts.expansion[KVWindowLayouts::kReserved] = 7;
        layouts.expansion[KVWindowLayouts::kModels] = 0;
        layouts.projectWindow.valid = 1;
        layouts.projectWindow.placement = {44, 0, 1, -1, -1, -1, -1, 10, 20, 500, 400};
        for (int kind = 0; kind < 5; ++kind) {
            auto layout = std::make_unique<CWindowLayout>();
            layout->name = kind == 3 ? "Chart 1" : kind == 4 ? "Rules 1" : "Tree 1";
            layout->valid = layout->open = 1;
            layout->extra = kind == 0 ? 123 : 0;
            layout->placement = {44, 2, 3, 4, 5, 6, 7, 100 + kind, 100, 600, 500};
            layouts.Layouts(kind).push_back(std::move(layout));
        }
    }
};

} // namespace kvproject
