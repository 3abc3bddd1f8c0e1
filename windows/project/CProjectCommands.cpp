/*
 * Carries out the commands on a project window item, which arrives as a kind plus an untyped
 * pointer. The kind alone decides what that pointer is cast to, so the two must match. Rename,
 * Duplicate and Delete start with the same gate: a project, a kind that IsNamedItem accepts, and
 * data that is not null. After that gate the switches handle two kinds by name and leave the third
 * to default. Window layouts are filed under item names, so renaming and deleting also update them
 * through the document.
 */
#include "windows/project/CProjectCommands.h"

#include "engine/KVIndTree.h"
#include "platform/CProjectDocument.h"
#include "platform/CPrompt.h"
#include "platform/DataText.h"
#include "platform/ErrorReport.h"
#include "platform/VorelResources.h"
#include "project/KVPictureRecord.h"
#include "project/KVProject.h"
#include "project/KVReport.h"
#include "util/CHourglass.h"
#include "util/cstr.h"
#include "windows/project/ProjectTexts.h"

CProjectCommands::CProjectCommands(CProjectDocument* document) : m_doc(document) {
    // The message and question ids used by Rename and Delete need their texts, so they are
    // registered before a command can run.
    RegisterProjectTexts();
}

KVProject* CProjectCommands::Project() const {
    return m_doc ? m_doc->GetProject() : nullptr;
}

bool CProjectCommands::IsNamedItem(ProjectItemKind kind) {
    return kind == ProjectItemKind::Tree || kind == ProjectItemKind::Picture ||
           kind == ProjectItemKind::Result;
}

QString CProjectCommands::Name(const ProjectItem& item) const {
    // Tested ahead of the casts below; folder kinds give an empty name through default.
    if (!item.data) return {};
    switch (item.kind) {
    case ProjectItemKind::Tree:
        return DataToQString(static_cast<KVIndTree*>(item.data)->getName());
    case ProjectItemKind::Picture:
        return DataToQString(static_cast<KVPictureRecord*>(item.data)->getName());
    case ProjectItemKind::Result:
        return DataToQString(static_cast<KVReport*>(item.data)->getName());
    default:
        return {};
    }
}

CProjectCommands::RenameResult CProjectCommands::Rename(const ProjectItem& item,
                                                        const QString& text) {
    KVProject* project = Project();
    if (!project || !CanRename(item) || !item.data) return Unchanged;
    // The trimmed copy serves this test alone: "  " is refused, while " A " goes on with its
    // blanks kept.
    if (text.trimmed().isEmpty()) {
        Prompt::MessageBoxId(ProjectIds::NameBlank);
        return Refused;
    }
    std::string name;
    if (!QStringToData(text, &name)) {
        Prompt::MessageBoxId(ProjectIds::NameNotLatin);
        return Refused;
    }
    std::string oldName;
    QStringToData(Name(item), &oldName);
    // Compared in the data's own bytes, and ahead of the search for duplicates, so confirming the
    // same name ends quietly without a message.
    if (name == oldName) return Unchanged;
    int isFree = 0;
    // CanRename has let through trees, pictures and results only, so default can cast to a result.
    switch (item.kind) {
    case ProjectItemKind::Tree:
        isFree = project->IsTreeNameFree(static_cast<KVIndTree*>(item.data), name.c_str());
        break;
    case ProjectItemKind::Picture:
        isFree = project->IsPictureNameFree(static_cast<KVPictureRecord*>(item.data), name.c_str());
        break;
    default:
        isFree = project->IsResultNameFree(static_cast<KVReport*>(item.data), name.c_str());
        break;
    }
    if (!isFree) {
        Prompt::MessageBoxId(ProjectIds::NameExists);
        return Refused;
    }
    // The layout is moved from the old name to the new one along with the item. oldName is a
    // separate copy, so it stays valid while the item's own name is replaced.
    switch (item.kind) {
    case ProjectItemKind::Tree:
        m_doc->RenameWindowLayout(WindowKind::Tree, oldName.c_str(), name.c_str());
        project->RenameTree(static_cast<KVIndTree*>(item.data), name.c_str());
        break;
    case ProjectItemKind::Picture:
        m_doc->RenameWindowLayout(WindowKind::Picture, oldName.c_str(), name.c_str());
        static_cast<KVPictureRecord*>(item.data)->setName(name.c_str());
        break;
    default:
        m_doc->RenameWindowLayout(WindowKind::Result, oldName.c_str(), name.c_str());
        static_cast<KVReport*>(item.data)->setName(name.c_str());
        break;
    }
    // Every frame of the project takes its title again: those of the renamed item show its
    // new name.
    m_doc->SetTitle(m_doc->GetTitle());
    return Renamed;
}

ProjectItem CProjectCommands::Duplicate(const ProjectItem& item) {
    KVProject* project = Project();
    if (!project || !CanDuplicate(item) || !item.data) return {};
    CHourglass wait;
    cstr name;
    switch (item.kind) {
    case ProjectItemKind::Tree: {
        auto* source = static_cast<KVIndTree*>(item.data);
        KVIndTree* copy = source->copy();
        // Errors are reported before the null test, so a copy that failed still tells the user
        // why.
        ReportErrorList(project->GetError());
        if (!copy) return {};
        // The new name is filled in through the last argument. A tree gets it from AddTree,
        // whereas results and pictures are named by setName before they are added.
        project->CopyTreeName(source->getName(), &name);
        project->AddTree(copy, name.c());
        return {ProjectItemKind::Tree, copy};
    }
    case ProjectItemKind::Result: {
        auto* source = static_cast<KVReport*>(item.data);
        project->CopyResultName(source->getName(), &name);
        KVReport* copy = source->clone();
        if (!copy) return {};
        copy->setName(name.c());
        project->AddResult(copy);
        return {ProjectItemKind::Result, copy};
    }
    default: {
        auto* source = static_cast<KVPictureRecord*>(item.data);
        project->CopyPictureName(source->getName(), &name);
        KVPictureRecord* copy = source->clone();
        if (!copy) return {};
        copy->setName(name.c());
        project->AddPicture(copy);
        return {ProjectItemKind::Picture, copy};
    }
    }
}

bool CProjectCommands::Delete(const ProjectItem& item) {
    KVProject* project = Project();
    if (!project || !CanDelete(item) || !item.data) return false;
    // Deleting has no undo: the user confirms it, as every other destructive step.
    const QString question = VorelRes::String(ProjectIds::ConfirmDelete).arg(Name(item));
    // An answer other than OK leaves the project as it was.
    if (Prompt::MessageBox(question, Prompt::OKCancel, Prompt::Question) != Prompt::IdOK)
        return false;
    CHourglass wait;
    std::string name;
    // Taken now because the item is deleted before its layout is dropped, and its name can't be
    // read from it then.
    QStringToData(Name(item), &name);
    switch (item.kind) {
    case ProjectItemKind::Tree: {
        auto* tree = static_cast<KVIndTree*>(item.data);
        // The order matters: the tree leaves the project's list first, then its window is closed
        // while the tree still exists, and only then is it deleted. Deleting earlier would leave
        // the list or the window with a dangling pointer. Results and pictures follow the same
        // steps.
        project->RemoveTree(tree);
        m_doc->CloseTreeWindow(tree);
        delete tree;
        // A null new name removes the layout stored under the old one.
        m_doc->RenameWindowLayout(WindowKind::Tree, name.c_str(), nullptr);
        break;
    }
    case ProjectItemKind::Result: {
        auto* result = static_cast<KVReport*>(item.data);
        project->RemoveResult(result);
        m_doc->CloseReportWindow(result);
        delete result;
        m_doc->RenameWindowLayout(WindowKind::Result, name.c_str(), nullptr);
        break;
    }
    default: {
        auto* picture = static_cast<KVPictureRecord*>(item.data);
        project->RemovePicture(picture);
        m_doc->CloseChartWindow(picture);
        delete picture;
        m_doc->RenameWindowLayout(WindowKind::Picture, name.c_str(), nullptr);
        break;
    }
    }
    return true;
}

void CProjectCommands::Open(const ProjectItem& item) {
    if (!m_doc) return;
    switch (item.kind) {
    case ProjectItemKind::Objects:
        m_doc->OnViewObjects();
        break;
    case ProjectItemKind::Records:
        m_doc->OnViewRecords();
        break;
    case ProjectItemKind::Tree:
        m_doc->OpenTreeWindow(static_cast<KVIndTree*>(item.data));
        break;
    case ProjectItemKind::Result:
        m_doc->OpenReportWindow(static_cast<KVReport*>(item.data));
        break;
    case ProjectItemKind::Picture:
        m_doc->OpenChartWindow(static_cast<KVPictureRecord*>(item.data));
        break;
    // The root, the remaining folders and setups have no window to open from here.
    default:
        break;
    }
}
