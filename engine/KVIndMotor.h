#pragma once

#include "data/KVDataBase.h"
#include "data/KVFailer.h"
#include "data/KVProgressCallback.h"
#include "util/T_KVList.h"
#include "util/T_KVPtrList.h"
#include "util/cstr.h"

#include <cstdint>
#include <memory>
#include <vector>

class _KVIndAttributeData;
class KVError;
class KVIndNode;
class KVIndPreferences;
class KVIndTree;
class KVIndWorkers;

// Number of nodes made so far by a develop call; answering exactly 1 stops the work.
typedef int (*KVNodeCountCallback)(void* user, long nodesCreated);

// The induction engine of a project: one value column per object, and the operations that
// grow and collapse trees over them. Columns keep the address of the engine's column cache,
// so the engine is never copied.
class KVIndMotor : public KVFailer {
public:
    struct s_consult {
        int32_t given;
        double value;
        int32_t unknown;
        int32_t spare;
    };

    KVIndMotor(KVDataBase* data, KVIndPreferences* options);
    KVIndMotor(const KVIndMotor&) = delete;
    KVIndMotor& operator=(const KVIndMotor&) = delete;
    ~KVIndMotor() override;

    int initMotor(KVProgressCallback progress, void* user);
    int initNode(KVIndNode* node, int noConcept);
    int insertExamples(KVIndNode* node, const T_KVList<int32_t>& records);
    // The same for a tree, done when one of its nodes first needs the records, with the
    // building options current now: a project opens without passing every tree's records down.
    void insertExamplesLater(KVIndTree* tree, std::shared_ptr<const T_KVList<int32_t>> records);
    int newRoot(T_KVList<int32_t>* sortedList, KVIndNode* root);
    int start(T_KVList<int32_t>* sortedList, KVIndNode* root, KVNodeCountCallback cb, void* user);
    int develop(KVIndNode* node, T_KVList<int32_t>* forced, KVNodeCountCallback cb, void* user,
                int oneLevel);
    int develop(const T_KVPtrList<KVIndNode>& nodes, T_KVList<int32_t>* forced,
                KVNodeCountCallback cb, void* user, int oneLevel);
    int developOneLevel(KVIndNode* node, T_KVList<int32_t>* forced, KVNodeCountCallback cb,
                        void* user);
    int developOneLevel(const T_KVPtrList<KVIndNode>& nodes, T_KVList<int32_t>* forced,
                        KVNodeCountCallback cb, void* user);
    int developWith(KVIndNode* node, int32_t object, const T_KVList<double>& thresholds,
                    KVNodeCountCallback cb, void* user);
    int developLeavesOneLevel(KVIndNode* node, KVNodeCountCallback cb, void* user);
    int cutOneLevel(KVIndNode* node, KVNodeCountCallback cb, void* user);
    // What-if?: the distribution of the object to analyze for the described case, and the
    // objects the walk needed that the case does not give. Always 0.
    int consult(KVIndTree* tree, long* conceptOut, const T_KVList<s_consult>& answers,
                T_KVList<double>* distribution, T_KVList<int32_t>* missing);

    int32_t getConcept() const;
    int getConcept(cstr& text, KVDataBase::namePref which) const;
    int getSortedList(T_KVList<int32_t>& list) const;
    int attributeWeight(int32_t object, double& weight) const;
    int unknownIsValue(int32_t object, int32_t& flag) const;

    KVDataBase* getData() const { return m_data; }
    KVIndPreferences* getPreferences() const { return m_preferences; }
    void setPreferences(KVIndPreferences* options) { m_preferences = options; }
    T_KVPtrList<_KVIndAttributeData>& getAttributedataList() { return m_columns; }
    _KVIndAttributeData* getAttributedataList(int32_t object) const {
        return object >= 0 && object < m_columns.getCount() ? m_columns[object] : nullptr;
    }
    const T_KVList<int32_t>& getTranslateList() const { return m_recordNumbers; }
    const T_KVList<double>& getWeights() const { return m_weights; }
    int32_t getObjectCount() const { return m_objectCount; }
    KVIndWorkers& getWorkers() const { return *m_workers; }

    const _KVErrMsg* getArrayErrors() const override;
    static void setArrayErrors(const _KVErrMsg* table) { _sArrayError = table; }
    static const _KVErrMsg* _sArrayError;

    // Storage code of an object's column from its type and value range.
    static int32_t storageCode(int32_t type, double minValue, double maxValue);

private:
    void deleteColumns();
    // Evaluates every object but the object to analyze on the open nodes of a level, calling
    // the callback after each object; answers true when it asked to stop.
    bool evaluateLevel(const std::vector<KVIndNode*>& nodes, int32_t target, KVNodeCountCallback cb,
                       void* user, long created);
    // The objects evaluated at a node: every object but the object to analyze.
    std::vector<int32_t> objectsBut(int32_t target) const;
    // Evaluates objects on every node on the threads; the nodes are ready (prepareEvaluation).
    void evaluateOnThreads(const std::vector<KVIndNode*>& nodes,
                           const std::vector<int32_t>& objects, int32_t target);
    // The part of those evaluations that large nodes can do in parts on the threads (records:
    // each node's count; nodes of at least two parts of partRecords).
    void gatherInParts(const std::vector<KVIndNode*>& nodes, const std::vector<long>& records,
                       const std::vector<int32_t>& objects, int32_t target, long partRecords);
    class Ahead;
    // Evaluates at once, on the threads, the nodes among first..last that develop or the
    // regrouping pass would evaluate one by one; what they held before goes to ahead.
    void evaluateAhead(KVIndNode* const* first, KVIndNode* const* last, int oneLevel,
                       bool leavesPass, int32_t target, Ahead& ahead);

    KVDataBase* m_data;
    KVIndPreferences* m_preferences;
    T_KVPtrList<_KVIndAttributeData> m_columns;
    T_KVList<double> m_weights;
    T_KVList<int32_t> m_recordNumbers;
    _KVIndAttributeData* m_columnCache = nullptr;
    int32_t m_objectCount;
    std::unique_ptr<KVIndWorkers> m_workers;
};
