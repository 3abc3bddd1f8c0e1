#pragma once
// What the project window's commands do and when they are enabled, apart from the widget: the
// kinds of its items, renaming with its checks, duplicating, deleting after a question, and
// opening an item's window.
#include <QString>

class CProjectDocument;
class KVProject;

namespace ProjectCmd {
inline constexpr int Rename = 32792;
inline constexpr int SetAsCurrentSetup = 32793;
inline constexpr int Duplicate = 32799;
inline constexpr int Delete = 32802;
inline constexpr int View = 32863;
} // namespace ProjectCmd

enum class ProjectItemKind {
    None,
    Root,
    Objects,
    Records,
    Models,
    Pictures,
    Results,
    Tree,
    Picture,
    Result,
    Setup
};

struct ProjectItem {
    ProjectItemKind kind = ProjectItemKind::None;
    void* data = nullptr; // the tree, picture or result
};

class CProjectCommands {
public:
    explicit CProjectCommands(CProjectDocument* document);

    // Trees, pictures and results: renamed, duplicated and deleted.
    static bool IsNamedItem(ProjectItemKind kind);
    static bool CanRename(const ProjectItem& item) { return IsNamedItem(item.kind); }
    static bool CanDuplicate(const ProjectItem& item) { return IsNamedItem(item.kind); }
    static bool CanDelete(const ProjectItem& item) { return IsNamedItem(item.kind); }
    // Rename Tree, Discover Rules, What-if?: a tree is selected.
    static bool CanTreeCommand(const ProjectItem& item) {
        return item.kind == ProjectItemKind::Tree;
    }

    // The item's name now (empty for folders).
    QString Name(const ProjectItem& item) const;

    enum RenameResult { Renamed, Refused, Unchanged };
    // A new name typed for the item: refused (with a message; the caller edits again) when
    // empty or blank, outside the data's characters, or taken by another item of its kind.
    RenameResult Rename(const ProjectItem& item, const QString& text);
    // A copy named "Copy of ..." joins the project; its item, or none when nothing was copied.
    ProjectItem Duplicate(const ProjectItem& item);
    // Asks first; true when the item was removed (its windows closed, its layouts gone).
    bool Delete(const ProjectItem& item);
    void Open(const ProjectItem& item);

private:
    KVProject* Project() const;
    CProjectDocument* m_doc;
};
