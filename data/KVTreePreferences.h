// The display options of a tree or of a project's defaults. Its getter gives fixed answers for
// three keys whatever is stored; files and copies keep the stored values.
#pragma once

#include "data/GPreferences.h"

// The copy members are declared by hand, so a field added here has to be followed up in their
// definitions too.
class KVTreePreferences : public GPreferences {
public:
    // The thirty ids run from 0 to 29 without a gap, and each has one field below. The fields
    // stand in a different order, so an id is not a position among them.
    enum Id {
        kShowId = 0,
        kShowTest = 1,
        kShowExamples = 2,
        kShowMark = 3,
        kShowLeafReason = 4,
        kShowConceptDistribution = 5,
        kShowAttributesDistribution = 6,
        kShowAttributesOnlyInLeaf = 7,
        kShowAttributesDistributionMode = 8,
        kWhatToShowInAttributesDistribution = 9,
        kAttributesToShow = 10,
        kInfoConcept = 11,
        kInfoDepth = 12,
        kInfoExamples = 13,
        kInfoKhi2 = 14,
        kInfoKhi2Type = 15,
        kInfoPath = 16,
        kInfoPower = 17,
        kInfoPowerType = 18,
        kInfoStat = 19,
        kNodeColors = 20,
        kShowBarChart = 21,
        kColorsBarChart = 22,
        kShowColorsBox = 23,
        kAttributeBarChart = 24,
        kShowNodeChart = 25,
        kShowVerticalChart = 26,
        kShowBrowserChart = 27,
        kShowBrowserVertical = 28,
        kBrowserChartType = 29,
    };

    KVTreePreferences();
    // Every stored value of from, lists and colouring included.
    explicit KVTreePreferences(const KVTreePreferences* from);
    KVTreePreferences(const KVTreePreferences& other);
    KVTreePreferences& operator=(const KVTreePreferences& other);
    ~KVTreePreferences();

    void defaultPreferences() override;
    using GPreferences::get;
    // Declaring get here hides the overloads of the base class for callers of this type; the using
    // line above brings them back.
    int get(int id, int32_t* out) const override;

    // No size is given here, so code that only includes this header cannot apply sizeof or a range
    // loop to the table.
    static const prefRecord config[];

private:
    // The int32_t fields have no initial value of their own, so a constructor has to set them
    // before anything reads them.
    int32_t showId, showTest, showExamples, showMark, showLeafReason, showConceptDistribution;
    int32_t showAttributesDistribution, showAttributesOnlyInLeaf, showNodeChart, showVerticalChart;
    int32_t showBarChart, showColorsBox, showBrowserChart, showBrowserVertical, browsercharttype;
    T_KVList<int32_t> ColorsBarChart{16, 16};
    int32_t attributeBarChart, showAttributesDistributionMode, whatToShowInAttributesDistribution;
    T_KVList<int32_t> attributesToShow{16, 16};
    int32_t infoConcept, infoDepth, infoExamples, infoKhi2, infoKhi2Type, infoPath, infoPower;
    int32_t infoPowerType, infoStat;
    KVNodeColors nodeColors;
};
