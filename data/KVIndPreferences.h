// The building options of a setup. Its getters give fixed answers for twelve keys whatever is
// stored, so every part of the engine sees one behaviour; files, copies and comparisons keep the
// stored values.
#pragma once

#include "data/GPreferences.h"

class KVIndPreferences : public GPreferences {
public:
    enum Id {
        kThresholdMethod = 0,
        kDepthLimit = 1,
        kMaxDepth = 2,
        kExampleNumberLimit = 3,
        kMinExampleNumber = 4,
        kKhi2Test = 5,
        kKhi2Threshold = 6,
        kPostPrune = 7,
        kUnknownTreatment = 8,
        kUnknownTreatmentPower = 9,
        kUnknownDistribution = 10,
        kSubsetsForNotOrderedAttributes = 11,
        kSymbolicPowerMethod = 12,
        kNumericPowerMethod = 13,
        kWithoutExampleLeaf = 14,
        kPrePruneCalculation = 15,
        kPrePruneConstant = 16,
        kRegroupNodes = 17,
        kConcept = 18,
        kSortedAttributes = 19,
        kAttributes = 20,
        kAttributesWeight = 21,
        kAttrUnknownIsValue = 22,
        kExampleLimitNumberAtt = 23,
        kExampleLimitPercentAtt = 24,
        kMinExampleNumberAtt = 25,
        kMinExamplePercentAtt = 26,
    };

    // Every object of the list takes part with weight 1.0; concept stays -1.
    explicit KVIndPreferences(const T_KVList<int32_t>* objects);
    // As above, then every option of model.
    KVIndPreferences(const T_KVList<int32_t>* objects, const KVIndPreferences* model);
    KVIndPreferences(const KVIndPreferences& other);
    KVIndPreferences& operator=(const KVIndPreferences& other);
    ~KVIndPreferences();

    void defaultPreferences() override;
    using GPreferences::get;
    int get(int id, double* out) const override;
    int get(int id, int32_t* out) const override;

    static const prefRecord config[];

private:
    void addObjects(const T_KVList<int32_t>* objects);

    int32_t thresholdMethod, depthLimit, maxDepth, exampleNumberLimit, minExampleNumber;
    int32_t exampleLimitNumberAtt, minExampleNumberAtt, exampleLimitPercentAtt,
        minExamplePercentAtt;
    int32_t khi2Test;
    double khi2Threshold;
    int32_t postPrune, unknownTreatment, unknownTreatmentPower, unknownDistribution;
    int32_t subsetsForNotOrderedAttributes, symbolicPowerMethod, numericPowerMethod;
    int32_t withoutExampleLeaf, prePruneCalculation;
    double prePruneConstant;
    int32_t regroupNodes;
    int32_t conceptObject; // key "concept", a keyword of the language
    T_KVList<int32_t> sortedAttributes{16, 16};
    T_KVList<int32_t> attributes{16, 16};
    T_KVList<double> attributesWeight{16, 16};
    T_KVList<int32_t> attrUnknownIsValue{16, 16};
};
