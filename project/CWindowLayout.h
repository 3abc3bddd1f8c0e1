// What the project remembers of one window it has shown: its last placement, whether it was
// open, its name and, for a tree window, the height of its text pane.
#pragma once

#include <cstdint>

#include "project/KVWindowPlacement.h"
#include "util/cstr.h"

class CView;
class KVBinStream;

class CWindowLayout {
public:
    // Kinds as the project file numbers them.
    enum Kind {
        kTree = 0,
        kCaption = 1,
        kBrowser = 2,
        kPicture = 3,
        kResult = 4,
        kSingle = 5, // the project, Objects and Records windows
    };

    CWindowLayout() = default;

    // Placement, open flag, valid flag, for a tree window the extra value, for every kind but
    // the single windows the name. 0, or the stream's code.
    int Write(KVBinStream& out, int kind) const;
    int Read(KVBinStream& in, int kind);

    // Moves a stored normal rectangle onto a screen of the given size.
    void FitScreen(int screenWidth, int screenHeight);
    // The placement may be given to a window: valid and not degenerate.
    bool HasUsablePlacement() const { return valid != 0 && placement.isUsable(); }

    KVWindowPlacement placement;
    int32_t valid = 0;
    int32_t open = 0;
    int32_t extra = 0;
    cstr name;
    CView* view = nullptr; // while its window is open; not stored
};
