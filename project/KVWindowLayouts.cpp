/*
 * Saves and restores the window-layout block: a version word, five expansion flags, the three
 * single windows, then five lists, each led by its count. Write() and Read() walk the same
 * sequence with no markers between the parts, so a change to the order or number of fields in one
 * must be made in the other.
 */
#include "project/KVWindowLayouts.h"

#include "data/KVBinStream.h"

namespace {
constexpr int32_t kBlockVersion = 0;
} // namespace

int KVWindowLayouts::Write(KVBinStream& out) const {
    if (int e = out.write(kBlockVersion)) return e;
    for (int32_t flag : expansion)
        if (int e = out.write(flag)) return e;
    for (const CWindowLayout* single : {&projectWindow, &objectsWindow, &recordsWindow})
        if (int e = single->Write(out, CWindowLayout::kSingle)) return e;
    for (int kind = 0; kind < 5; ++kind) {
        if (int e = out.write(int32_t(m_lists[kind].size()))) return e;
        // The entries are used without a check, so a list must hold no null pointers.
        for (const auto& layout : m_lists[kind])
            if (int e = layout->Write(out, kind)) return e;
    }
    return 0;
}

int KVWindowLayouts::Read(KVBinStream& in) {
    int32_t version = 0;
    if (int e = in.read(version)) return e;
    if (version != kBlockVersion) return kBadVersion;
    // A local block takes the data; moving it over this one at the end replaces flags, windows and
    // lists together.
    KVWindowLayouts read;
    for (int32_t& flag : read.expansion)
        if (int e = in.read(flag)) return e;
    for (CWindowLayout* single : {&read.projectWindow, &read.objectsWindow, &read.recordsWindow})
        if (int e = single->Read(in, CWindowLayout::kSingle)) return e;
    for (int kind = 0; kind < 5; ++kind) {
        int32_t count = 0;
        if (int e = in.read(count)) return e;
        // A negative count would otherwise pass as an empty list and hide the damage.
        if (count < 0) return kBadCount;
        // Records are read one by one: a huge count ends at the end of the file, not in memory.
        for (int32_t i = 0; i < count; ++i) {
            auto layout = std::make_unique<CWindowLayout>();
            if (int e = layout->Read(in, kind)) return e;
            read.m_lists[kind].push_back(std::move(layout));
        }
    }
    *this = std::move(read);
    return 0;
}
