#pragma once
// What the tree window asks of dialogs and windows of other families: the Expand-with and
// threshold dialog, the node label and tree name dialogs, Segment, What-if?, Discover Rules,
// the charts, the browser and caption windows and the option sheets. A family installs its
// part; until a command's part is there, the command stays disabled.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "util/T_KVList.h"

class CGrapherView;
class KVIndNode;
class KVIndTree;
class QWidget;

class CTreeDialogs {
public:
    virtual ~CTreeDialogs() = default;
    // Whether this installation carries out the command (ids of the tree commands).
    virtual bool Offers(int commandId) const = 0;

    // Expand Selection With: false on Cancel. chosen -1 means no object; thresholds empty
    // means develop one level with the chosen object forced.
    virtual bool ExpandWith(QWidget*, KVIndNode*, const T_KVList<int32_t>& /*objects*/,
                            const T_KVList<double>& /*powers*/, int32_t* /*chosen*/,
                            T_KVList<double>* /*thresholds*/) {
        return false;
    }
    // Node label and tree name: false on Cancel; the name is in the data's 8-bit text.
    virtual bool NodeLabel(QWidget*, std::string* /*name*/) { return false; }
    virtual bool TreeName(QWidget*, KVIndTree*, std::string* /*name*/) { return false; }
    virtual void Segment(const std::string& /*text*/) {}
    // Every other command of another family (browser, caption, Visualize, display options,
    // What-if?): carried out whole by it.
    virtual void Run(int /*commandId*/, CGrapherView&) {}

    // Families install their parts (not owned) at start-up; a command goes to the first
    // installed part that offers it.
    static void Install(CTreeDialogs* part) {
        if (part && std::find(Parts().begin(), Parts().end(), part) == Parts().end())
            Parts().push_back(part);
    }
    static void Uninstall(CTreeDialogs* part) {
        Parts().erase(std::remove(Parts().begin(), Parts().end(), part), Parts().end());
    }
    // The part that carries out the command, or null.
    static CTreeDialogs* For(int commandId) {
        for (CTreeDialogs* part : Parts())
            if (part->Offers(commandId)) return part;
        return nullptr;
    }

private:
    static std::vector<CTreeDialogs*>& Parts() {
        static std::vector<CTreeDialogs*> parts;
        return parts;
    }
};
