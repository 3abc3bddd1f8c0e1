// The window-layout block of the project file: the expansion of the project window's items,
// the records of the three single windows and one list of records per kind of window.
// The document keeps one and hands it to the project when the file is read or written.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "project/CWindowLayout.h"

class KVBinStream;

class KVWindowLayouts {
public:
    // Codes besides the stream's.
    enum Code { kBadVersion = 3, kBadCount = 4 };
    enum Expansion { kProjectItem = 0, kReserved = 1, kModels = 2, kPictures = 3, kResults = 4 };
    using List = std::vector<std::unique_ptr<CWindowLayout>>;

    KVWindowLayouts() = default;
    KVWindowLayouts(const KVWindowLayouts&) = delete;
    KVWindowLayouts& operator=(const KVWindowLayouts&) = delete;
    KVWindowLayouts(KVWindowLayouts&&) = default;
    KVWindowLayouts& operator=(KVWindowLayouts&&) = default;

    // 0, the stream's code or one of the codes above. A failed read changes nothing.
    int Write(KVBinStream& out) const;
    int Read(KVBinStream& in);

    // The list of a kind 0 to 4.
    List& Layouts(int kind) { return m_lists[kind]; }
    const List& Layouts(int kind) const { return m_lists[kind]; }

    // Project item, reserved (kept as read, never changed), Models, Pictures, Results.
    int32_t expansion[5] = {1, 1, 1, 1, 1};
    CWindowLayout projectWindow;
    CWindowLayout objectsWindow;
    CWindowLayout recordsWindow;

private:
    List m_lists[5];
};
