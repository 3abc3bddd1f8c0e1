/*
 * Steers a question-and-answer walk through a decision tree and turns the outcome into display
 * texts. The recorded answers go to the engine's consult, which returns the objects it still lacks
 * and a distribution; the first lacking object becomes the next question and the distribution
 * becomes the result rows. Answers live twice, in m_answers indexed by object id for the engine
 * and in m_rows for display, and Store updates both before consulting again. Open or Start has to
 * run before Set or SelectRow have any effect, since those act only once m_ready is true. The
 * setters merely record pending input, which Validate checks before it is stored.
 */
#include "windows/whatif/CWhatIfSession.h"

#include <algorithm>
#include <cmath>

#include "data/KVDataBase.h"
#include "engine/KVIndTree.h"
#include "platform/DataExchange.h"
#include "platform/DataText.h"
#include "platform/VorelResources.h"
#include "util/KVStrList.h"
#include "util/cstr.h"

namespace {
#define STR(id, text)                                                                              \
    { kResString, 0, int32_t(id), text }
const VorelResource kWhatIfTexts[] = {
    STR(WhatIfIds::Impossible, "Impossible to predict."),
    STR(WhatIfIds::SelectValue, "Select a value for %s from the list below."),
    STR(WhatIfIds::EnterBetween, "Enter a value between %s and %s for object %s."),
    STR(WhatIfIds::EmptyTree, "What-if? cannot be performed on empty trees."),
    STR(WhatIfIds::UnknownValue, "<Unknown Value>"),
    STR(WhatIfIds::EmptyValue, "<Empty>"),
    STR(WhatIfIds::AnswerColumns, "Object,Value"),
    STR(WhatIfIds::ResultColumns, "Result of What-if?,Probability"),
    STR(WhatIfIds::NumericColumns, "Result of What-if?, "),
    STR(WhatIfIds::ObjectToAnalyze, "Object to analyze"),
    STR(WhatIfIds::MeanValue, "Mean value"),
    STR(WhatIfIds::StandardDeviation, "Standard deviation"),
    STR(WhatIfIds::Min, "Min"),
    STR(WhatIfIds::Max, "Max"),
    {kResEnd, 0, 0, nullptr},
};
#undef STR

// The OLE Automation dates of 100-01-01 and 9999-12-31.
constexpr double kFirstDate = -657434.0;
constexpr double kLastDate = 2958465.0;

// Fills the "%s" places in order, in one pass.
QString Fill(const QString& format, std::initializer_list<QString> args) {
    // A single pass means that an object name which itself contains "%s" is copied as it is and
    // never filled again. Places left over when the arguments run out stay in the text literally.
    QString out;
    auto next = args.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' &&
            next != args.end()) {
            out += *next++;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

QString Auto(double value) {
    cstr s;
    s.set(value);
    return DataToQString(s.c());
}
} // namespace

void RegisterWhatIfTexts() {
    // The initialiser of a function-local static runs once, so constructing further sessions does
    // not register the table again.
    static const bool once = (VorelRes::RegisterBuiltin(kWhatIfTexts), true);
    (void)once;
}

CWhatIfSession::CWhatIfSession(KVIndTree* tree, KVIndMotor* engine, KVDataBase* data)
    : m_tree(tree), m_engine(engine), m_data(data) {
    RegisterWhatIfTexts();
}

bool CWhatIfSession::Open() {
    // Start dereferences the data and the engine without checks of its own, so null pointers and
    // childless trees have to be turned away here.
    if (!m_tree || !m_engine || !m_data || m_tree->_getChildrenCount() == 0) return false;
    Start();
    return true;
}

void CWhatIfSession::Start() {
    m_ready = false;
    m_answers.clear();
    // One blank answer per attribute, because m_answers is indexed directly by object id; a
    // shorter list would break the lookups in ShowQuestion and Store.
    for (int32_t i = 0; i < m_data->getAttCount(); ++i)
        m_answers.push(KVIndMotor::s_consult{0, 0.0, 0, 0});
    m_rows.clear();
    m_selected = -1;
    // With no current object, the first Ask cannot take its early return, so the question is
    // rebuilt even when it is the same object as before the restart.
    m_current = -1;
    m_rangeKnown = false;
    m_modified = false;
    const int32_t missing = Consult();
    // Ready whatever the engine names: a tree that asks nothing still shows its prediction.
    m_ready = true;
    if (missing >= 0) Ask(missing);
    FillResults();
}

// Sends all answers to the engine and refreshes the target, the distribution and whether the
// target is symbolic (types 0 and 1). Returns the first object the engine still lacks, or -1 when
// it lacks none, in which case callers leave the question alone.
int32_t CWhatIfSession::Consult() {
    T_KVList<int32_t> missing(16, 16);
    m_engine->consult(m_tree, &m_target, m_answers, &m_distribution, &missing);
    m_symbolicTarget =
        m_data->validAttribute(int32_t(m_target)) && m_data->attributeType(int32_t(m_target)) <= 1;
    return missing.getCount() > 0 ? missing[0] : -1;
}

int CWhatIfSession::RowOf(int32_t object) const {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].object == object) return int(i);
    return -1;
}

void CWhatIfSession::Ask(int32_t object) {
    // Asking the object already on screen only reselects its row, so a pending edit survives.
    if (object == m_current) {
        m_selected = RowOf(object);
        return;
    }
    const bool wasReady = m_ready;
    m_ready = false;
    if (RowOf(object) < 0) {
        // At most one row is unanswered and it is the last, kept as a placeholder for an open
        // question. When the tree turns to an object without a row, that placeholder goes. With A
        // answered and B open, changing A so that C is asked leaves the rows A and C.
        if (!m_rows.empty() && !m_rows.back().given) m_rows.pop_back();
        cstr name;
        m_data->attributeName(object, name, 0);
        m_rows.push_back(Row{object, DataToQString(name.c()), 0, 0, 0.0,
                             VorelRes::String(WhatIfIds::EmptyValue)});
    }
    m_selected = RowOf(object);
    m_current = object;
    m_type = m_data->attributeType(object);
    m_rangeKnown = false;
    // Integer (2), real (3) and date (4 to 6) objects have bounds. A bound at the limit of its
    // type counts as no bound, and both must be real ones: integers from 0 to 2147483647 give no
    // known range, so the question names no limits and Validate checks none.
    if (m_type >= 2 && m_type <= 6) {
        m_min = m_data->minValue(object);
        m_max = m_data->maxValue(object);
        if (m_type == 2)
            m_rangeKnown = m_min > -2147483647.0 && m_max < 2147483647.0;
        else if (m_type == 3)
            m_rangeKnown = m_min > -1.7976931348623157e308 && m_max < 1.7976931348623157e308;
        else
            m_rangeKnown = m_min > kFirstDate && m_max < kLastDate;
    }
    // ShowQuestion reads the current object, its type and its range, so it comes after they are
    // set.
    ShowQuestion();
    m_ready = wasReady;
}

void CWhatIfSession::ShowQuestion() {
    cstr name;
    m_data->attributeName(m_current, name, 0);
    const QString object = DataToQString(name.c());
    m_question = Fill(VorelRes::String(WhatIfIds::SelectValue), {object});
    const KVIndMotor::s_consult& answer = m_answers[m_current];
    m_choices.clear();
    m_chosen = -1;
    m_typed.clear();
    m_unknownChecked = false;
    if (IsSymbolic()) {
        // The unknown entry takes index 0, so the domain value with code i sits at index i + 1.
        // Validate relies on this when it reads index 0 as unknown.
        m_choices.push_back(Choice{-1, VorelRes::String(WhatIfIds::UnknownValue)});
        KVStrList values;
        m_data->getDomain(m_current, values, 0);
        for (int32_t i = 0; i < values.getCount(); ++i)
            m_choices.push_back(Choice{i, DataToQString(values[i])});
        // The stored code picks the entry: names need not be unique nor prefix-free.
        if (answer.given) {
            const double code = answer.value;
            m_chosen = answer.unknown ? 0 : -1;
            for (size_t i = 1; !answer.unknown && i < m_choices.size(); ++i)
                if (double(m_choices[i].code) == code) m_chosen = int(i);
        }
    } else {
        // An answer given earlier is put back for editing; an unknown one comes back as the ticked
        // check with empty text.
        if (answer.given) {
            m_unknownChecked = answer.unknown != 0;
            if (!answer.unknown) {
                m_date = answer.value;
                if (m_type == 2)
                    m_typed = IntText((long long)std::trunc(answer.value));
                else if (m_type == 3)
                    m_typed = RealText(answer.value);
            }
        }
        // Without a known range the question keeps the SelectValue text set above, for numbers and
        // dates too.
        if (m_rangeKnown) {
            QString lo, hi;
            if (m_type == 2) {
                lo = IntText((long long)std::trunc(m_min));
                hi = IntText((long long)std::trunc(m_max));
            } else if (m_type == 3) {
                lo = Auto(m_min);
                hi = Auto(m_max);
            } else {
                lo = ValueText(m_current, m_min);
                hi = ValueText(m_current, m_max);
            }
            m_question = Fill(VorelRes::String(WhatIfIds::EnterBetween), {lo, hi, object});
        }
    }
    // Loading a stored answer is not an edit, so Set and SelectRow will not store it again.
    m_modified = false;
}

// Looks the type up from the object rather than using m_type, so it works for objects other than
// the current one. Integers drop their fraction toward zero.
QString CWhatIfSession::ValueText(int32_t object, double value) const {
    const int32_t type = m_data->attributeType(object);
    if (type == 2) return IntText((long long)std::trunc(value));
    // Shown with every digit the answer holds.
    if (type == 3) return RealText(value);
    cstr text;
    m_data->valueName(object, value, text, 0, 0);
    return DataToQString(text.c());
}

void CWhatIfSession::Choose(int index) {
    // -1 is accepted and means no choice; other indexes outside the list are ignored.
    if (index < -1 || index >= int(m_choices.size())) return;
    // Once raised, the flag stays up until a store or a new question, so choosing the original
    // entry again still counts as an edit.
    if (m_ready && index != m_chosen) m_modified = true;
    m_chosen = index;
}

void CWhatIfSession::SetTyped(const QString& text) {
    if (m_ready && text != m_typed) m_modified = true;
    m_typed = text;
}

void CWhatIfSession::SetDateValue(double value) {
    // A NaN differs from everything, itself included, so while ready it counts as an edit and
    // reaches Validate, which refuses it.
    if (m_ready && value != m_date) m_modified = true;
    m_date = value;
}

void CWhatIfSession::SetUnknownChecked(bool checked) {
    m_unknownChecked = checked;
    // The typed text is dropped here, so unticking does not bring it back, and an empty number
    // still validates as unknown.
    if (checked) m_typed.clear();
    m_modified = true;
}

bool CWhatIfSession::CanSet() const {
    if (m_current < 0) return false;
    // Numeric questions can be set with nothing typed, because empty text is stored as unknown;
    // symbolic ones need a chosen entry.
    return !IsSymbolic() || m_chosen >= 0;
}

// Turns the pending input into an unknown flag and a value without changing the session. A refusal
// carries a message, except for a symbolic question with nothing chosen.
bool CWhatIfSession::Validate(int* unknown, double* value, QString* message) const {
    *unknown = 0;
    *value = 0.0;
    if (IsSymbolic()) {
        if (m_chosen < 0) return false;
        *unknown = m_chosen == 0 ? 1 : 0;
        *value = *unknown ? 0.0 : double(m_choices[size_t(m_chosen)].code);
        return true;
    }
    // Blank text means unknown for integers and reals. Dates are held as a value, not as text
    // here, so for them only the check says unknown.
    if (m_unknownChecked || (!IsDate() && m_typed.trimmed().isEmpty())) {
        *unknown = 1;
        return true;
    }
    if (m_type == 2) {
        int i = 0;
        if (!ReadIntText(m_typed, &i)) {
            *message = VorelRes::String(DxIds::ParseInt);
            return false;
        }
        // The bounds are truncated as they are in the question, so what is shown is what is
        // accepted: with a maximum of 5.9, 5 passes and 6 is refused.
        if (m_rangeKnown && (i < std::trunc(m_min) || i > std::trunc(m_max))) {
            *message = FormatMessage(
                VorelRes::String(DxIds::ParseIntRange),
                {IntText((long long)std::trunc(m_min)), IntText((long long)std::trunc(m_max))});
            return false;
        }
        *value = i;
        return true;
    }
    if (m_type == 3) {
        double d = 0.0;
        if (!ReadRealText(m_typed, &d)) {
            *message = VorelRes::String(DxIds::ParseReal);
            return false;
        }
        // Written as a negated "inside" test so that a NaN, which fails both comparisons, is
        // refused.
        if (m_rangeKnown && !(d >= m_min && d <= m_max)) {
            *message = FormatMessage(VorelRes::String(DxIds::ParseRealRange),
                                     {RealText(m_min), RealText(m_max)});
            return false;
        }
        *value = d;
        return true;
    }
    if (!std::isfinite(m_date)) {
        *message = VorelRes::String(DxIds::ParseDateTime);
        return false;
    }
    if (m_rangeKnown && !(m_date >= m_min && m_date <= m_max)) {
        *message = FormatMessage(VorelRes::String(229),
                                 {ValueText(m_current, m_min), ValueText(m_current, m_max)});
        return false;
    }
    *value = m_date;
    return true;
}

// Records an answer that has already been validated for the current object, then consults again
// and moves to the next open question. When nothing is missing the current question stays and only
// the results change.
void CWhatIfSession::Store(int unknown, double value) {
    m_modified = false;
    const bool wasReady = m_ready;
    m_ready = false;
    int row = RowOf(m_current);
    if (row < 0) {
        cstr name;
        m_data->attributeName(m_current, name, 0);
        m_rows.push_back(Row{m_current, DataToQString(name.c()), 0, 0, 0.0, QString()});
        row = int(m_rows.size()) - 1;
    }
    Row& r = m_rows[size_t(row)];
    r.given = 1;
    r.unknown = unknown;
    r.value = unknown ? 0.0 : value;
    r.text = unknown ? VorelRes::String(WhatIfIds::UnknownValue) : ValueText(m_current, value);
    m_selected = row;
    // Has to precede Consult, which reads m_answers. The row reference is last used here, because
    // Ask may add or drop rows and invalidate it.
    m_answers[m_current] = KVIndMotor::s_consult{1, r.value, unknown, 0};
    m_ready = wasReady;
    const int32_t missing = Consult();
    if (missing >= 0) Ask(missing);
    FillResults();
}

bool CWhatIfSession::Set(QString* message) {
    if (!m_ready || !CanSet()) return false;
    // An unchanged stored answer counts as success without a new consultation. An unchanged
    // question without an answer goes on, so an empty number is stored as unknown.
    if (!m_modified && m_answers[m_current].given) return true;
    int unknown = 0;
    double value = 0.0;
    QString refused;
    if (!Validate(&unknown, &value, &refused)) {
        if (message) *message = refused;
        return false;
    }
    Store(unknown, value);
    return true;
}

bool CWhatIfSession::SelectRow(int row, QString* message) {
    if (!m_ready || row < 0 || row >= int(m_rows.size())) return true;
    // The id is taken now because Store may ask another object and reshape the rows, after which
    // the row number could mean something else.
    const int32_t object = m_rows[size_t(row)].object;
    // Reselecting the current object keeps its pending edit, since Ask returns early for it.
    if (object == m_current || !m_modified) {
        Ask(object);
        return true;
    }
    int unknown = 0;
    double value = 0.0;
    QString refused;
    if (!Validate(&unknown, &value, &refused)) {
        m_selected = RowOf(m_current);
        if (message) *message = refused;
        return false;
    }
    Store(unknown, value);
    // Store may already have moved to the tree's next question; the user's selection wins. If
    // Store dropped the selected object's open row in favour of C, this Ask drops C and adds the
    // selected object again.
    Ask(object);
    return true;
}

// Rebuilds the result rows from the distribution of the latest Consult, so it has to run after it.
void CWhatIfSession::FillResults() {
    m_results.clear();
    const QString impossible = VorelRes::String(WhatIfIds::Impossible);
    const T_KVList<double>& d = m_distribution;
    if (d.getCount() == 0) {
        m_results.push_back(ResultRow{impossible, QString()});
        return;
    }
    const int32_t target = int32_t(m_target);
    if (m_symbolicTarget) {
        KVStrList names;
        m_data->getDomain(target, names, 0);
        // A NaN weight is no weight: it would make every share unreadable.
        double total = 0.0;
        for (int32_t i = 0; i < d.getCount(); ++i)
            if (std::isfinite(d[i])) total += d[i];
        std::vector<std::pair<double, ResultRow>> rows;
        for (int32_t i = 0; i < d.getCount(); ++i) {
            if (!std::isfinite(d[i]) || d[i] == 0.0) continue;
            // The last weight belongs to the unknown value whatever the domain holds. Weights 3,
            // 1, 0 over two names give 75% and 25%, and the zero for unknown is skipped.
            const QString name = i < names.getCount() && i + 1 < d.getCount()
                                     ? DataToQString(names[i])
                                     : VorelRes::String(WhatIfIds::UnknownValue);
            // Without a positive total no share can be computed, as with weights 1 and -1; the
            // names are still listed.
            if (!(total > 0.0)) {
                rows.push_back({0.0, ResultRow{name, impossible}});
                continue;
            }
            const double percent = d[i] / total * 100.0;
            cstr text;
            text.set(percent, 1);
            text << "%";
            rows.push_back({percent, ResultRow{name, DataToQString(text.c())}});
        }
        // Largest share first; the stable sort keeps equal shares in domain order.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (auto& r : rows)
            m_results.push_back(r.second);
        return;
    }
    // For a numeric target, d[0] is the total weight that the sums are divided by, so zero, NaN or
    // infinity gives no prediction. Entries up to d[5] are read below, hence at least six.
    if (d.getCount() < 6 || !(d[0] != 0.0) || !std::isfinite(d[0])) {
        m_results.push_back(ResultRow{impossible, QString()});
        return;
    }
    // d[2] is the weighted sum and d[3] the weighted sum of squares. Values 2 and 4 with weight 1
    // give 2, 6 and 20: the mean is 3 and the deviation is the root of 10 - 9, which is 1.
    const double mean = d[2] / d[0];
    // Rounding can leave the variance of equal values a hair below zero.
    const double deviation = std::sqrt(std::max(0.0, d[3] / d[0] - mean * mean));
    cstr name;
    m_data->attributeName(target, name, 0);
    QString texts[4];
    const int32_t type = m_data->attributeType(target);
    if (type >= 4 && type <= 6) {
        cstr t;
        m_data->valueName(target, mean, t, 0, 0);
        texts[0] = DataToQString(t.c());
        // A deviation is a length of time, not a date, so it is passed with 1 where the mean,
        // minimum and maximum pass 0.
        m_data->valueName(target, deviation, t, 1, 0);
        texts[1] = DataToQString(t.c());
        // The reached nodes' own range, as for numbers.
        m_data->valueName(target, d[4], t, 0, 0);
        texts[2] = DataToQString(t.c());
        m_data->valueName(target, d[5], t, 0, 0);
        texts[3] = DataToQString(t.c());
    } else {
        texts[0] = Auto(mean);
        texts[1] = Auto(deviation);
        texts[2] = Auto(d[4]);
        texts[3] = Auto(d[5]);
    }
    // The first row names the analysed object, and the four statistics follow in the order in
    // which texts was filled.
    m_results.push_back(
        ResultRow{VorelRes::String(WhatIfIds::ObjectToAnalyze), DataToQString(name.c())});
    m_results.push_back(ResultRow{VorelRes::String(WhatIfIds::MeanValue), texts[0]});
    m_results.push_back(ResultRow{VorelRes::String(WhatIfIds::StandardDeviation), texts[1]});
    m_results.push_back(ResultRow{VorelRes::String(WhatIfIds::Min), texts[2]});
    m_results.push_back(ResultRow{VorelRes::String(WhatIfIds::Max), texts[3]});
}
