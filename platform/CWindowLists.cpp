/*
 * Keeps layout records and open windows in step. m_layouts holds the records; m_open notes for
 * each attached window its kind and the record it uses. Attaching finds or makes a record and
 * applies a valid one to the window; WindowClosed and TakeOpenPlacements write the placement back.
 * The entries of m_open are plain pointers, so a record must be cleared from them before it is
 * erased, and a window must be reported closed before it is gone.
 */
#include "platform/CWindowLists.h"

#include <algorithm>
#include <cstring>

namespace {
// A window cut from a damaged record still has room for its caption and a little content.
constexpr int32_t kMinWidth = 120;
constexpr int32_t kMinHeight = 80;

// The match is exact, case included; a null b equals an empty name.
bool sameName(const cstr& a, const char* b) {
    return std::strcmp(a.c(), b ? b : "") == 0;
}

int listKind(WindowKind kind) {
    return int(kind);
}

// Kinds 0 to 4 have a list of named records each; a kind outside that range uses a single record.
bool isListKind(WindowKind kind) {
    return int(kind) >= 0 && int(kind) <= 4;
}
} // namespace

void CWindowLists::FitLayout(CWindowLayout& layout, WindowKind kind, int screenWidth,
                             int screenHeight) {
    // Raising a tiny screen to the minimum keeps w - width and h - height from going negative,
    // which the clamps below need for valid bounds.
    const int32_t w = std::max(screenWidth, int(kMinWidth));
    const int32_t h = std::max(screenHeight, int(kMinHeight));
    if (int(kind) >= 1 && int(kind) <= 4) layout.FitScreen(w, h);
    KVWindowPlacement& p = layout.placement;
    // Taken in 64 bits because the difference of two damaged 32-bit edges can overflow.
    int64_t width = int64_t(p.right) - p.left;
    int64_t height = int64_t(p.bottom) - p.top;
    // An empty or reversed width becomes 240, or w on a narrower screen; a width above w becomes
    // w. The height follows the same rule with 160.
    if (width <= 0 || width > w) width = width <= 0 ? std::min<int64_t>(w, 2 * kMinWidth) : w;
    if (height <= 0 || height > h) height = height <= 0 ? std::min<int64_t>(h, 2 * kMinHeight) : h;
    // A positive but tiny size is raised too: a width of 50 becomes 120.
    width = std::max<int64_t>(width, std::min(w, kMinWidth));
    height = std::max<int64_t>(height, std::min(h, kMinHeight));
    // The size is settled first, then the corner moves. For kind 0 on a screen 1024 wide, left 900
    // and right 1300 give width 400, so left becomes 624 and right 1024.
    const int64_t left = std::clamp<int64_t>(p.left, 0, w - width);
    const int64_t top = std::clamp<int64_t>(p.top, 0, h - height);
    p.left = int32_t(left);
    p.top = int32_t(top);
    p.right = int32_t(left + width);
    p.bottom = int32_t(top + height);
    if (kind == WindowKind::Tree)
        layout.extra = int32_t(std::clamp<int64_t>(layout.extra, 0, height));
}

CWindowLayout* CWindowLists::FindLayout(WindowKind kind, const char* name) {
    // For a single window the name is ignored and the answer is not null.
    if (!isListKind(kind)) return &SingleLayout(kind);
    for (auto& layout : m_layouts.Layouts(listKind(kind)))
        if (sameName(layout->name, name)) return layout.get();
    return nullptr;
}

CWindowLayout& CWindowLists::SingleLayout(WindowKind kind) {
    switch (kind) {
    case WindowKind::Objects:
        return m_layouts.objectsWindow;
    case WindowKind::Records:
        return m_layouts.recordsWindow;
    default:
        // Any kind but Objects and Records ends here, list kinds included, so callers test
        // isListKind first.
        return m_layouts.projectWindow;
    }
}

int CWindowLists::AttachWindowLayout(WindowKind kind, CProjectWindow* window, const char* name,
                                     int screenWidth, int screenHeight) {
    if (!isListKind(kind)) {
        AttachSingleWindow(kind, window, screenWidth, screenHeight);
        return 0;
    }
    int created = 0;
    CWindowLayout* layout = FindLayout(kind, name);
    // A new record is not applied to the window: it has no placement until the window closes or
    // TakeOpenPlacements fills it.
    if (!layout) {
        auto made = std::make_unique<CWindowLayout>();
        made->name = name ? name : "";
        layout = made.get();
        m_layouts.Layouts(listKind(kind)).push_back(std::move(made));
        created = 1;
    } else if (layout->valid) {
        FitLayout(*layout, kind, screenWidth, screenHeight);
        if (window && kind == WindowKind::Tree) window->SetTextPaneHeight(layout->extra);
        if (window) window->SetPlacement(layout->placement);
    }
    layout->view = window ? window->View() : nullptr;
    if (window) {
        // Attaching a window again replaces its old entry, so m_open holds at most one entry for a
        // window.
        std::erase_if(m_open, [window](const Open& o) { return o.window == window; });
        m_open.push_back({window, kind, layout});
    }
    return created;
}

void CWindowLists::AttachSingleWindow(WindowKind kind, CProjectWindow* window, int screenWidth,
                                      int screenHeight) {
    CWindowLayout& layout = SingleLayout(kind);
    if (layout.valid && window) {
        FitLayout(layout, kind, screenWidth, screenHeight);
        window->SetPlacement(layout.placement);
    }
    layout.view = window ? window->View() : nullptr;
    if (window) {
        std::erase_if(m_open, [window](const Open& o) { return o.window == window; });
        m_open.push_back({window, kind, &layout});
    }
}

// A null answer can also mean an open window whose record was removed; kind is then still set,
// while for an unknown window it is left untouched.
CWindowLayout* CWindowLists::FindWindowLayout(const CProjectWindow* window, WindowKind* kind) {
    for (const Open& o : m_open)
        if (o.window == window) {
            if (kind) *kind = o.kind;
            return o.layout;
        }
    return nullptr;
}

void CWindowLists::WindowClosed(CProjectWindow* window, const KVWindowPlacement* placement,
                                int32_t extra) {
    auto it = std::find_if(m_open.begin(), m_open.end(),
                           [window](const Open& o) { return o.window == window; });
    if (it == m_open.end()) return;
    // The record is null when it was removed while the window was open; then only the entry goes.
    if (CWindowLayout* layout = it->layout) {
        int32_t taken = 0;
        if (placement) {
            layout->placement = *placement;
            taken = 1;
        } else if (window) {
            KVWindowPlacement now;
            if (window->GetPlacement(&now)) {
                layout->placement = now;
                taken = 1;
            }
        }
        // With no placement to take, valid becomes 0, so the old rectangle left in the record is
        // not applied at the next attach.
        layout->valid = taken;
        layout->open = taken;
        layout->extra = extra;
        layout->view = nullptr;
    }
    m_open.erase(it);
}

// Only the open flags change; the placements and the entries of m_open stay.
void CWindowLists::MarkWindowsClosed(const char* treeName) {
    if (treeName) {
        for (WindowKind k : {WindowKind::Caption, WindowKind::Browser})
            for (auto& layout : m_layouts.Layouts(listKind(k)))
                if (sameName(layout->name, treeName)) layout->open = 0;
        return;
    }
    m_layouts.objectsWindow.open = 0;
    m_layouts.recordsWindow.open = 0;
    for (WindowKind k : {WindowKind::Tree, WindowKind::Picture, WindowKind::Result})
        for (auto& layout : m_layouts.Layouts(listKind(k)))
            layout->open = 0;
}

void CWindowLists::RenameWindowLayout(WindowKind kind, const char* oldName, const char* newName) {
    if (kind != WindowKind::Tree && kind != WindowKind::Picture && kind != WindowKind::Result)
        return;
    // When no record has the old name nothing happens, and records of the new name survive.
    // Otherwise those are removed first, by a call with a null new name, which does not recurse
    // again. Equal names skip that step, or the record would remove itself.
    if (!FindLayout(kind, oldName)) return;
    // A record left with the new name would make two records of one name.
    if (newName && std::strcmp(newName, oldName ? oldName : "") != 0)
        RenameWindowLayout(kind, newName, nullptr);
    std::vector<WindowKind> kinds{kind};
    if (kind == WindowKind::Tree) {
        kinds.push_back(WindowKind::Caption);
        kinds.push_back(WindowKind::Browser);
    }
    for (WindowKind k : kinds) {
        auto& list = m_layouts.Layouts(listKind(k));
        for (auto it = list.begin(); it != list.end();) {
            if (!sameName((*it)->name, oldName)) {
                ++it;
                continue;
            }
            if (newName) {
                (*it)->name = newName;
                // Only the first record of the kind: names stay unique in each list.
                break;
            }
            // A window may still be open on this record. Its entry stays with a null layout, so
            // the window remains listed and no pointer to the erased record is left.
            for (Open& o : m_open)
                if (o.layout == it->get()) o.layout = nullptr;
            it = list.erase(it);
        }
    }
}

void CWindowLists::TakeOpenPlacements() {
    for (const Open& o : m_open) {
        // Windows whose record was removed have nowhere to store a placement; one that reports
        // none leaves its record as it was.
        if (!o.layout || !o.window) continue;
        KVWindowPlacement now;
        if (!o.window->GetPlacement(&now)) continue;
        o.layout->placement = now;
        o.layout->valid = 1;
        if (o.kind == WindowKind::Tree) o.layout->extra = o.window->TextPaneHeight();
    }
}

// A window whose record was removed has no name to match and is not found here, though OpenWindows
// still lists it.
CProjectWindow* CWindowLists::FindWindow(WindowKind kind, const char* name) const {
    CProjectWindow* found = nullptr;
    for (const Open& o : m_open)
        if (o.kind == kind && o.layout && sameName(o.layout->name, name)) {
            found = o.window;
            if (kind != WindowKind::Tree) break;
        }
    return found;
}

// The order is that of attaching; a window attached again moves to the end.
std::vector<CProjectWindow*> CWindowLists::OpenWindows(WindowKind kind) const {
    std::vector<CProjectWindow*> windows;
    for (const Open& o : m_open)
        if (o.kind == kind) windows.push_back(o.window);
    return windows;
}

CProjectWindow* CWindowLists::SingleWindow(WindowKind kind) const {
    for (const Open& o : m_open)
        if (o.kind == kind) return o.window;
    return nullptr;
}
