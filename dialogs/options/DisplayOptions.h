#pragma once
// What the "Nodes", "Information" and "Browser" pages edit, without widgets: their members, the
// keys they read and write, and the rules between their check boxes.
#include <cstdint>
#include <vector>

class GPreferences;

// "Nodes": what a node box shows.
struct NodesOptions {
    // Keys in the order the page writes them (8 is never written).
    static const std::vector<int> kKeys;

    int32_t proportion = 1;
    int32_t sum = 1;
    int32_t analyzed = 1;
    int32_t records = 1;
    int32_t leavesOnly = 0;
    int32_t useFrequencies = 0;
    int32_t condition = 1;
    int32_t otherObjects = 0;
    int32_t identifier = 0;
    std::vector<int32_t> chosen; // ids of the other objects shown, in order

    // Ids in key 10 that name no object of the data base are dropped.
    void Read(const GPreferences& record, int32_t objectCount);
    bool Write(GPreferences& record) const;
    void SetDefaults();
    // Key 9: 0 sum only, 1 proportion only, 2 both. A stored value the page does not know shows
    // both, so one of the two is always on.
    void SetShowMode(int32_t mode);
    int32_t ShowMode() const;
    // After a click on Sum (or Proportion): when both are now off, the clicked one is on again.
    void KeepOneOn(bool sumClicked);
    bool ListEnabled() const { return otherObjects != 0; }
    bool DistributionEnabled() const { return analyzed != 0 || otherObjects != 0; }
};

// "Information": what the information pane tells of the selected node.
struct InfoOptions {
    static constexpr int kKinds = 2; // "current variable", "all variables"
    // Keys in the order the page writes them (14 and 15 are never written).
    static const std::vector<int> kKeys;

    int32_t analyzed = 1;
    int32_t depth = 0;
    int32_t records = 1;
    int32_t khi2 = 0;
    int32_t path = 0;
    int32_t power = 1;
    int32_t statistics = 0;
    int32_t khi2Kind = 1;
    int32_t powerKind = 1;

    void Read(const GPreferences& record);
    bool Write(GPreferences& record) const;
    void SetDefaults();
};

// "Browser": the charts and alerters of the tree browser.
struct BrowserOptions {
    static constexpr int32_t kCharts = 4;
    static constexpr int32_t kBarChart = 8;
    static constexpr int32_t kAlerters = 0x10;

    int32_t charts = 0;
    int32_t next = 0;
    int32_t alerters = 0;
    int32_t bar = 0;
    int32_t stacked = 1;

    void Read(const GPreferences& record);
    // Keys 28 then 29; false at the first failed write.
    bool Write(GPreferences& record) const;
    // Key 29; with charts off the chart kind is not kept.
    int32_t ChartType() const;
    // After a click on "Display Charts": charts turned on without a kind get the bar chart.
    void ChartsClicked();
    void ChooseBar(bool bar);
};
