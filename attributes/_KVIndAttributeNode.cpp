/*
 * Holds the evaluation of one object at one tree node, and the default answers to requests a
 * derived class does not support. getPower is the way in: it checks the object's weight, runs the
 * derived evaluatePower when no final result is kept, and clamps what it hands out. writePower and
 * readPower move the result to and from a stream, and a result read back may have to be evaluated
 * again.
 */
#include "attributes/_KVIndAttributeNode.h"

#include "attributes/KVIndAttributeOptions.h"
#include "attributes/_KVIndAttributeData.h"
#include "data/KVBinStream.h"
#include "data/KVDataBase.h"
#include "engine/KVIndNode.h"
#include "util/cstr.h"

_KVIndAttributeNode::_KVIndAttributeNode(_KVIndAttributeData* column) : m_column(column) {}

_KVIndAttributeNode::~_KVIndAttributeNode() = default;

int _KVIndAttributeNode::setThresholds(const T_KVList<double>&) {
    return 1;
}

long _KVIndAttributeNode::attributeNumber() const {
    return m_column ? m_column->getAttributeNumber() : -1;
}

int _KVIndAttributeNode::writeDistribution(cstr*) {
    return 0;
}

void _KVIndAttributeNode::writeTest(cstr*, const _KVIndRange*) {}

void _KVIndAttributeNode::writeTestSql(cstr*, const _KVIndRange*) {}

int _KVIndAttributeNode::readRange(KVBinStream&, _KVIndRange** out) {
    // Cleared so that the caller is not left with a stale range; nothing is read from the stream.
    if (out) *out = nullptr;
    return 3;
}

int _KVIndAttributeNode::writeRange(KVBinStream&, const _KVIndRange*) {
    return 1;
}

void _KVIndAttributeNode::computeDistribution(T_KVList<double>*, int) {}

int _KVIndAttributeNode::bestCutsSymbolic(KVIndExampleSet*, KVIndExampleSet*, T_KVList<int32_t>*,
                                          double*, double*, T_KVList<int32_t>*, long) {
    // The outputs stay unwritten, so the caller must look at the status first.
    return kKVIndPowerCannotCut;
}

int _KVIndAttributeNode::classCodesInOrder(const int32_t*, long, unsigned char*) const {
    return 0;
}

long _KVIndAttributeNode::evaluationParts(_KVIndAttributeNode*, long) {
    return 0;
}

void _KVIndAttributeNode::fillEvaluationPart(_KVIndAttributeNode*, long, long) {}

void _KVIndAttributeNode::endEvaluationParts() {}

int _KVIndAttributeNode::bestCutsSymbolicInOrder(const unsigned char*, const unsigned char*,
                                                 KVIndExampleSet*, KVIndExampleSet*, double*,
                                                 double*, T_KVList<int32_t>*, long) {
    return kKVIndPowerCannotCut;
}

int _KVIndAttributeNode::bestCutNumeric(KVIndExampleSet*, KVIndExampleSet*, T_KVList<int32_t>*,
                                        double*, double*, T_KVList<int32_t>*, long) {
    return kKVIndPowerCannotCut;
}

int _KVIndAttributeNode::getPower(double* out, int weighted, _KVIndAttributeNode* conceptNode) {
    const double w = attributeWeight();
    // Written as a negation so that a NaN weight is forbidden too. *out is not written on this
    // path.
    if (!(w > 0.0)) {
        m_computed = 1;
        m_status = kKVIndPowerForbidden;
        m_power = 0.0;
        return m_status;
    }
    // The not significant and not evaluated statuses are absent here, so a node left with one is
    // evaluated again at each call even when m_computed is set.
    const bool final = m_status == kKVIndPowerComputed || m_status == kKVIndPowerNotComputable ||
                       m_status == kKVIndPowerForbidden || m_status == kKVIndPowerCannotCut ||
                       m_status == kKVIndPowerOneValue;
    if (!m_computed || !final) {
        evaluatePower(conceptNode);
        m_computed = 1;
    }
    if (!out) return m_status;
    // Only the copy is clamped; m_power keeps the raw value. A power of 1.2 with weight 0.5 gives
    // 0.5 when weighted is 1, else 1.0.
    double p = m_power;
    // A NaN power never reaches the caller as a score.
    if (!(p >= 0.0)) p = 0.0;
    if (p > 1.0) p = 1.0;
    *out = weighted == 1 ? w * p : p;
    return m_status;
}

// As the status is left out, a new target still says not evaluated, and its getPower evaluates
// despite the copied flag.
void _KVIndAttributeNode::copyEvaluation(_KVIndAttributeNode* target) const {
    target->m_khi2 = m_khi2;
    target->m_power = m_power;
    target->m_computed = m_computed;
    target->m_alreadyUsed = m_alreadyUsed;
}

// The order of the fields must match what readPower expects for version 3. A leaf or a node
// without an owner is written as not developed.
int _KVIndAttributeNode::writePower(KVBinStream& stream) const {
    const int32_t developed = m_computed && m_owner && !m_owner->isLeaf() ? 1 : 0;
    if (stream.write(int32_t(3)) || stream.write(developed) || stream.write(int32_t(m_status)) ||
        stream.write(m_power) || stream.write(m_khi2))
        return 1;
    return 0;
}

// Version 1 holds status and power, version 2 adds chi-square at the end, version 3 puts the
// developed flag before the status. All fields are read into locals first, so an error leaves the
// node as it was.
int _KVIndAttributeNode::readPower(KVBinStream& stream) {
    int32_t version = 0;
    if (stream.read(version)) return 2;
    if (version < 1 || version > 3) return 3;
    int32_t developed = 0;
    if (version == 3 && stream.read(developed)) return 2;
    int32_t status = 0;
    double power = 0.0;
    if (stream.read(status) || stream.read(power)) return 2;
    double khi2 = m_khi2;
    if (version >= 2 && stream.read(khi2)) return 2;
    // Only a developed version 3 record counts as computed; any other makes getPower evaluate
    // again.
    m_computed = version == 3 && developed == 1 ? 1 : 0;
    m_status = status;
    m_power = power;
    m_khi2 = khi2;
    return 0;
}

double _KVIndAttributeNode::attributeWeight() const {
    return KVIndAttributeOptions::attributeWeight(m_owner ? m_owner->getIndPreferences() : nullptr,
                                                  attributeNumber());
}

void _KVIndAttributeNode::getAttributeName(cstr* out, int32_t namePref) const {
    if (out && m_column && m_column->getDataBase())
        m_column->getDataBase()->attributeName(int32_t(attributeNumber()), *out, namePref);
}

const T_KVList<int32_t>* _KVIndAttributeNode::getRecordNumbers() const {
    return m_column ? m_column->getRecordNumbers() : nullptr;
}

KVIndExampleSetByConcept* _KVIndAttributeNode::createRootExampleSetByConcept() const {
    return m_column ? m_column->createRootExampleSetByConcept() : nullptr;
}
