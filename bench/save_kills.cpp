// Saving never breaks a project. Kills the program (SIGKILL) at random moments while it saves a
// project whose objects were renamed and that has a new tree, and runs two copies of the
// program on one project, the second saving between the first one's opening and its save,
// with every answer to the question the first one then asks. After each round the project
// must open with its former or its new content, and nothing may be left beside it.
//   bench_save_kills [--kills N] [--rounds R] [--records N] [--seed S]
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>

#include "ProjectData.h"
#include "app/CVorelApp.h"
#include "app/CVorelDoc.h"
#include "data/KVAttributeArray.h"
#include "data/KVDataBase.h"
#include "engine/KVIndTree.h"
#include "platform/CDocTemplate.h"
#include "platform/CProfileFile.h"
#include "platform/CPrompt.h"
#include "project/KVProject.h"
#include "util/KVTempFile.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using Files = std::map<std::string, std::string>;

Files snapshot(const std::string& folder) {
    Files files;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file()) files[e.path().filename().string()] = readAll(e.path().string());
    return files;
}

void restore(const std::string& folder, const Files& files) {
    for (const auto& e : fs::directory_iterator(folder))
        fs::remove_all(e.path());
    for (const auto& [name, bytes] : files)
        std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

// What the program finds on disk: the project's first object name and tree count, or broken.
struct Found {
    bool opens = false;
    std::string firstName;
    int trees = 0;
};

Found found(const std::string& project) {
    Found f;
    KVProject p;
    if (p.Load(project.c_str(), nullptr) != 0) return f;
    f.opens = true;
    cstr name;
    p.GetDataBase()->attributeName(0, name);
    f.firstName = name.c();
    f.trees = p.GetTreeCount();
    return f;
}

// Files beside the project other than the project's own four.
int leftovers(const std::string& folder) {
    static const std::set<std::string> own = {"p.vrp", "p.vrd", "backup of p.vrp",
                                              "backup of p.vrd"};
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder))
        if (!own.count(e.path().filename().string())) ++n;
    return n;
}

int g_answer = Prompt::IdCancel;
QString g_saveAs;

} // namespace

int main(int argc, char** argv) {
    int kills = 150, rounds = 60, records = 20000;
    unsigned seed = 20261227;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--kills")) kills = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--rounds")) rounds = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--records")) records = std::atoi(argv[i + 1]);
        if (!std::strcmp(argv[i], "--seed")) seed = unsigned(std::atoi(argv[i + 1]));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    QTemporaryDir profile;
    CProfileFile::SetApplicationPath(profile.filePath(QStringLiteral("vorel.ini")));
    Prompt::SetResponder([](const Prompt::Request& r) {
        Prompt::Reply reply;
        reply.answer = r.kind == Prompt::Kind::SaveFile ? Prompt::IdOK : g_answer;
        if (r.kind == Prompt::Kind::SaveFile) reply.path = g_saveAs;
        return reply;
    });
    CVorelApp app;
    if (!app.InitInstance({QStringLiteral("-quiet")})) return 1;

    QTemporaryDir work;
    const std::string folder = work.path().toStdString() + "/project";
    fs::create_directory(folder);
    const std::string vrp = folder + "/p.vrp", vrd = folder + "/p.vrd";
    if (!bench::writeProjectData(vrd, bench::projectDictionary(), records)) return 1;
    CVorelDoc::Hooks().importWizard = [&](CProjectDocument& doc, QString* file, QString* name,
                                          int*) {
        doc.SetDictionary(new KVAttributeArray(bench::projectDictionary()));
        *file = QString::fromStdString(vrd);
        *name = QStringLiteral("class");
        return true;
    };
    auto* doc = qobject_cast<CVorelDoc*>(app.DocTemplate()->OpenDocumentFile(QString()));
    if (!doc || !doc->NewTree(1) || !doc->OnSaveDocument(doc->GetPathName())) return 1;
    const Files saved = snapshot(folder);
    const std::string oldName = found(vrp).firstName;
    std::mt19937 random(seed);

    // Kills during a renaming save. The files put back each time are new ones: the save asks
    // whether to write over them, and is told yes.
    g_answer = Prompt::IdYes;
    KVDataBase* data = doc->GetProject()->GetDataBase();
    data->attributeArray.names.replaceIndex("renamed", 0);
    data->attributeArray.labels.replaceIndex("renamed", 0);
    doc->OnNamesChanged(nullptr);
    if (!doc->NewTree(1)) return 1;
    double saveSeconds = 0;
    for (int i = 0; i < 3; ++i) {
        restore(folder, saved);
        const auto t = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) ::_exit(doc->OnSaveDocument(doc->GetPathName()) ? 0 : 1);
        int status = 0;
        ::waitpid(child, &status, 0);
        saveSeconds =
            std::max(saveSeconds,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
    }
    int killed = 0, finished = 0, formerContent = 0, newContent = 0, broken = 0, leftBehind = 0;
    int namedAtKill = 0;
    std::uniform_real_distribution<double> when(0.0, saveSeconds * 1.2);
    for (int attempt = 0; killed < kills && attempt < kills * 20; ++attempt) {
        restore(folder, saved);
        const pid_t child = ::fork();
        if (child == 0) ::_exit(doc->OnSaveDocument(doc->GetPathName()) ? 0 : 1);
        ::usleep(useconds_t(when(random) * 1e6));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const bool wasKilled = WIFSIGNALED(status);
        killed += wasKilled ? 1 : 0;
        finished += wasKilled ? 0 : 1;
        const Found f = found(vrp);
        // A kill in the instant a complete temporary file had its own name leaves it; the next
        // save of the project removes it, as here.
        const int named = leftovers(folder);
        for (const std::string& file : {vrp, vrd, folder + "/backup of p.vrd"})
            KVTempFile::removeStale(file);
        const int left = leftovers(folder);
        namedAtKill += named - left;
        leftBehind += left;
        if (!f.opens)
            ++broken;
        else if (f.firstName == oldName && f.trees == 1)
            ++formerContent;
        else if (f.firstName == "renamed" && f.trees == 2)
            ++newContent;
        else {
            ++broken;
            std::printf("broken: %s, %d trees\n", f.firstName.c_str(), f.trees);
        }
    }
    std::printf("kill loop: %d kills (%d saves finished first; a save takes %.1f ms): "
                "%d opened with the former content, %d with the new, %d broken, "
                "%d files left over (%d temporary files killed in the instant they had a name, "
                "removed by the next save)\n",
                killed, finished, saveSeconds * 1e3, formerContent, newContent, broken, leftBehind,
                namedAtKill);

    // Two copies: this one (the parent, its names renamed and a tree added since it last saved)
    // and another (a child from this one's state before those changes would be saved) that
    // removes a tree, sometimes renames, and saves first.
    int asked = 0, twoBroken = 0, lost = 0, twoLeft = 0, silent = 0;
    const int answers[] = {Prompt::IdYes, Prompt::IdNo, Prompt::IdCancel};
    int questions = 0;
    Prompt::SetResponder([&questions](const Prompt::Request& r) {
        Prompt::Reply reply;
        if (r.kind == Prompt::Kind::SaveFile) {
            reply.path = g_saveAs;
            return reply;
        }
        ++questions;
        reply.answer = g_answer;
        return reply;
    });
    restore(folder, saved);
    for (int round = 0; round < rounds; ++round) {
        // Both copies start from this one's project as saved (back at its own path after a
        // round that saved it elsewhere).
        doc->SetPathName(QString::fromStdString(vrp), false);
        g_answer = Prompt::IdYes;
        if (!doc->OnSaveDocument(doc->GetPathName())) {
            std::printf("round %d: this copy's own save failed\n", round);
            return 1;
        }
        const bool rename = random() % 2;
        const pid_t child = ::fork();
        if (child == 0) {
            if (rename) {
                KVAttributeArray& objects = doc->GetProject()->GetDataBase()->attributeArray;
                objects.names.replaceIndex("other", 0);
                objects.labels.replaceIndex("other", 0);
                doc->OnNamesChanged(nullptr);
            }
            // No tree is built here: the engine's threads are not in a forked process.
            doc->GetProject()->RemoveTree(doc->GetProject()->GetTree(0));
            ::_exit(doc->OnSaveDocument(doc->GetPathName()) ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        const Found theirs = found(vrp);
        g_answer = answers[random() % 3];
        const std::string mine = folder + "/mine" + std::to_string(round) + ".vrp";
        g_saveAs = QString::fromStdString(mine);
        questions = 0;
        const int trees = doc->GetProject()->GetTreeCount();
        const bool savedHere = doc->OnSaveDocument(doc->GetPathName());
        asked += questions > 0 ? 1 : 0;
        silent += questions == 0 ? 1 : 0;
        const Found after = found(vrp);
        if (!after.opens) ++twoBroken;
        // Yes keeps this copy's work at the path; No keeps it elsewhere and theirs at the
        // path; Cancel keeps theirs. Work is lost when neither copy's project is anywhere.
        if (g_answer == Prompt::IdYes && (!savedHere || after.trees != trees)) ++lost;
        if (g_answer == Prompt::IdNo &&
            (!savedHere || found(mine).trees != trees || after.trees != theirs.trees))
            ++lost;
        if (g_answer == Prompt::IdCancel && (savedHere || after.trees != theirs.trees)) ++lost;
        for (const char* ext : {".vrp", ".vrd"}) {
            fs::remove(folder + "/mine" + std::to_string(round) + ext);
            fs::remove(folder + "/backup of mine" + std::to_string(round) + ext);
        }
        twoLeft += leftovers(folder);
    }
    std::printf("two copies: %d rounds, %d asked before saving (%d not), %d broken, "
                "%d with a copy's work lost, %d files left over\n",
                rounds, asked, silent, twoBroken, lost, twoLeft);
    return broken || leftBehind || twoBroken || lost || twoLeft || silent ? 1 : 0;
}
