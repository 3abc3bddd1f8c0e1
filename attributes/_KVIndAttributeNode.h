#pragma once

#include <cstdint>

template <class T> class T_KVList;
template <class T> class T_KVPtrList;
class KVPtrList;
class KVBinStream;
class KVIndNode;
class KVIndExampleSet;
class KVIndExampleSetByConcept;
class _KVIndAttributeData;
class _KVIndRange;
class cstr;
struct KVIndPartition;

// Status of a power evaluation.
enum KVIndPowerStatus : int32_t {
    kKVIndPowerComputed = 0,
    kKVIndPowerNotComputable = 2,
    kKVIndPowerNotSignificant = 3,
    kKVIndPowerForbidden = 7,
    kKVIndPowerCannotCut = 8,
    kKVIndPowerOneValue = 11,
    kKVIndPowerNotEvaluated = -666,
};

// The statistics of one object at one tree node: the records it sees, its discriminating power
// against the object to analyze and the branches a split on it would make. Owned by the tree
// node; the tree node's record-set cell is kept by address, so a node is never copied by value.
class _KVIndAttributeNode {
public:
    explicit _KVIndAttributeNode(_KVIndAttributeData* column);
    _KVIndAttributeNode(const _KVIndAttributeNode&) = delete;
    _KVIndAttributeNode& operator=(const _KVIndAttributeNode&) = delete;
    virtual ~_KVIndAttributeNode();

    virtual _KVIndAttributeNode* copyNode() const = 0;
    // Thresholds chosen by hand for the next split; 0 when taken.
    virtual int setThresholds(const T_KVList<double>& thresholds);
    virtual int allValuesEqual() = 0;
    virtual void mergeSorted(_KVIndAttributeNode* other) = 0;
    // Takes over the records of other (built for inserted records) and deletes it.
    virtual void absorbNode(_KVIndAttributeNode* other) = 0;
    virtual KVIndPartition* partitionFromRanges(const T_KVPtrList<_KVIndRange>* ranges) = 0;
    virtual long branchOfValue(double value, int unknown,
                               const T_KVPtrList<_KVIndRange>* ranges) = 0;
    virtual long attributeNumber() const;
    // The partition chosen by the last evaluation (or by thresholds by hand); null when none.
    virtual KVIndPartition* makePartition() = 0;
    // Appends one new node per branch to out; the caller owns them.
    virtual void splitToChildren(KVIndPartition* partition, KVPtrList* out) = 0;
    virtual void releaseLists() = 0;
    virtual int hasNoLists() const = 0;
    virtual void takeLists(_KVIndAttributeNode* other) = 0;
    virtual void rebuildLists() = 0;
    virtual int writeDistribution(cstr* out);
    virtual void writeTest(cstr* out, const _KVIndRange* range);
    virtual void writeTestSql(cstr* out, const _KVIndRange* range);
    // 0, 2 on a read error, 3 on a wrong record tag.
    virtual int readRange(KVBinStream& stream, _KVIndRange** out);
    // 0, 1 on a write error.
    virtual int writeRange(KVBinStream& stream, const _KVIndRange* range);
    virtual void computeDistribution(T_KVList<double>* out, int counts);
    // Asked of the node of the object to analyze: the best cut of a tested ordered object.
    virtual int bestCutsSymbolic(KVIndExampleSet* known, KVIndExampleSet* unknown,
                                 T_KVList<int32_t>* ties, double* power, double* khi2,
                                 T_KVList<int32_t>* cuts, long tested);
    virtual int bestCutNumeric(KVIndExampleSet* known, KVIndExampleSet* unknown,
                               T_KVList<int32_t>* ties, double* power, double* khi2,
                               T_KVList<int32_t>* cuts, long tested);
    // Asked of the node of the object to analyze: the class code of each of n records, in
    // list order, as the threshold search reads it; 0 when the codes do not fit a byte.
    virtual int classCodesInOrder(const int32_t* records, long n, unsigned char* codes) const;
    // bestCutsSymbolic over the codes classCodesInOrder gave and the tie marks of known.
    virtual int bestCutsSymbolicInOrder(const unsigned char* codes, const unsigned char* marks,
                                        KVIndExampleSet* known, KVIndExampleSet* unknown,
                                        double* power, double* khi2, T_KVList<int32_t>* cuts,
                                        long tested);
    // Asked of the node of the object to analyze: the records grouped by class.
    virtual KVIndExampleSetByConcept* createExampleSetByConcept(const KVIndExampleSet& records) = 0;
    virtual void evaluatePower(_KVIndAttributeNode* conceptNode) = 0;
    // What evaluatePower reads at random from the columns, gathered beforehand in parts that
    // several threads fill at once: evaluationParts makes room and answers how many parts
    // (0: nothing to gather), fillEvaluationPart fills one, and endEvaluationParts, once all
    // are filled, keeps what evaluatePower would have made itself.
    virtual long evaluationParts(_KVIndAttributeNode* conceptNode, long records);
    virtual void fillEvaluationPart(_KVIndAttributeNode* conceptNode, long part, long parts);
    virtual void endEvaluationParts();

    // Evaluates when needed; *out (when given) becomes the power clamped to [0, 1], times the
    // object's weight when weighted. Returns the status.
    int getPower(double* out, int weighted, _KVIndAttributeNode* conceptNode);
    int isAlreadyUsed() const { return m_alreadyUsed; }
    void setAlreadyUsed() { m_alreadyUsed = 1; }
    void resetPower() { m_computed = 0; }
    // Chi-square value, power, computed flag and already-used mark; not the status.
    void copyEvaluation(_KVIndAttributeNode* target) const;
    int writePower(KVBinStream& stream) const;
    int readPower(KVBinStream& stream);
    double attributeWeight() const;
    void getAttributeName(cstr* out, int32_t namePref) const;
    const T_KVList<int32_t>* getRecordNumbers() const;
    KVIndExampleSetByConcept* createRootExampleSetByConcept() const;

    // Set by the tree node that takes this node.
    void setOwner(KVIndNode* owner, KVIndExampleSetByConcept** setCell) {
        m_owner = owner;
        m_setCell = setCell;
    }
    KVIndNode* getOwner() const { return m_owner; }
    KVIndExampleSetByConcept* getExampleSetByConcept() const {
        return m_setCell ? *m_setCell : nullptr;
    }
    _KVIndAttributeData* getColumn() const { return m_column; }

    double getKhi2() const { return m_khi2; }
    double getRawPower() const { return m_power; }
    int getStatus() const { return m_status; }
    int isComputed() const { return m_computed; }
    // The evaluation as it stands, put back when a stopped build must leave a node as it was.
    struct Evaluation {
        int32_t status;
        double power;
        double khi2;
        int32_t computed;
    };
    Evaluation saveEvaluation() const { return {m_status, m_power, m_khi2, m_computed}; }
    void restoreEvaluation(const Evaluation& e) {
        m_status = e.status;
        m_power = e.power;
        m_khi2 = e.khi2;
        m_computed = e.computed;
    }
    // For tests and tree records: the evaluation as stored.
    void setEvaluation(int status, double power, double khi2) {
        m_status = status;
        m_power = power;
        m_khi2 = khi2;
    }

protected:
    double m_khi2 = -666.0;
    double m_power = 666.666;
    int32_t m_status = kKVIndPowerNotEvaluated;
    int32_t m_computed = 0;
    int32_t m_alreadyUsed = 0;
    KVIndNode* m_owner = nullptr;
    KVIndExampleSetByConcept** m_setCell = nullptr;
    _KVIndAttributeData* m_column;
};
