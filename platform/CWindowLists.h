#pragma once
// The windows a project has open and the layout record of every window it has shown: found by
// kind and name, given to a window when it attaches, taken back when it closes, renamed and
// removed with what they show. Plain logic: the document drives it, and so do tests.
#include <cstdint>
#include <vector>

#include "platform/CProjectWindow.h"
#include "project/KVWindowLayouts.h"

class CWindowLists {
public:
    // The record of a kind 0-4 of the exact name is looked up, or made (answer 1); a valid one
    // is given to the window, made to fit the screen. The window is then open on that record.
    int AttachWindowLayout(WindowKind kind, CProjectWindow* window, const char* name,
                           int screenWidth, int screenHeight);
    // A single window (project, Objects, Records) takes its record when valid (made to fit).
    void AttachSingleWindow(WindowKind kind, CProjectWindow* window, int screenWidth,
                            int screenHeight);
    // The window's record, or null; kind is set when given.
    CWindowLayout* FindWindowLayout(const CProjectWindow* window, WindowKind* kind = nullptr);
    // A window goes: its record takes the given placement (or the frame's now), valid and open
    // become whether it had one, extra the given value; the window is forgotten.
    void WindowClosed(CProjectWindow* window, const KVWindowPlacement* placement, int32_t extra);
    // With a name, that tree's caption and browser records are closed; with null, the Objects,
    // Records, tree, picture and result records.
    void MarkWindowsClosed(const char* treeName);
    // Kind 0, 3 or 4: the record of the old name gets the new name (trees also their caption
    // and browser records); a null new name removes them.
    void RenameWindowLayout(WindowKind kind, const char* oldName, const char* newName);
    // At a save: every open window's record takes its placement now; open flags stay.
    void TakeOpenPlacements();

    // The open window of a kind showing name (the last one for trees), or null.
    CProjectWindow* FindWindow(WindowKind kind, const char* name) const;
    std::vector<CProjectWindow*> OpenWindows(WindowKind kind) const;
    CProjectWindow* SingleWindow(WindowKind kind) const;
    // A record of the exact name, or null.
    CWindowLayout* FindLayout(WindowKind kind, const char* name);
    CWindowLayout& SingleLayout(WindowKind kind);

    KVWindowLayouts& Layouts() { return m_layouts; }
    const KVWindowLayouts& Layouts() const { return m_layouts; }
    // Forgets every open window (the project's windows are gone).
    void ForgetWindows() { m_open.clear(); }

    // Keeps a stored record on a screen of the given size: a rectangle of no or negative size,
    // or larger than the screen, is cut to the screen; one beyond it is moved onto it; a text
    // pane taller than its window is cut to it. Kinds 1-4 first move as the program always did.
    static void FitLayout(CWindowLayout& layout, WindowKind kind, int screenWidth,
                          int screenHeight);

private:
    struct Open {
        CProjectWindow* window;
        WindowKind kind;
        CWindowLayout* layout;
    };
    std::vector<Open> m_open;
    KVWindowLayouts m_layouts;
};
