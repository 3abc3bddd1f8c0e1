// The result that Discover Rules makes: the tree's nodes in which one value of the object to
// analyze reaches a share of the records, each with the tests that lead to it, as rich text.
#pragma once

#include <cstdint>

#include "project/KVReport.h"

class KVDataBase;
class KVIndTree;
class KVProject;

class KVRulesReport : public KVReport {
public:
    KVRulesReport(KVProject* project, KVError* error, const char* name);

    int setCriteria(KVDataBase* data, KVIndTree* tree, long object, long value, int ascending,
                    int reserved, double threshold, int breakLine);
    // Replaces the text; 0. A report the project file could not hold is refused (message 1,
    // answers 1) and the text stays as it was.
    int generate() override;

private:
    KVProject* m_project;
    KVDataBase* m_data = nullptr;
    KVIndTree* m_tree = nullptr;
    long m_object = -1;
    long m_value = 0;
    int m_ascending = 0;
    int m_reserved = 0;
    double m_threshold = 0.0;
    int m_breakLine = 0;
    int m_titleFlags = 0;
};
