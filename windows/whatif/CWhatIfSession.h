// What-if?'s questions and answers without a widget: which object the tree asks next, what
// the user chose or typed, the answers given so far and the prediction after each one.
// Objects and values are carried by id and code; their texts are for display only.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "engine/KVIndMotor.h"
#include "util/T_KVList.h"

class KVDataBase;
class KVIndTree;

namespace WhatIfIds {
inline constexpr unsigned Impossible = 223;      // "Impossible to predict."
inline constexpr unsigned SelectValue = 224;     // "Select a value for %s from the list below."
inline constexpr unsigned EnterBetween = 225;    // "Enter a value between %s and %s for object %s."
inline constexpr unsigned EmptyTree = 226;       // "What-if? cannot be performed on empty trees."
inline constexpr unsigned UnknownValue = 313;    // "<Unknown Value>"
inline constexpr unsigned EmptyValue = 315;      // "<Empty>"
inline constexpr unsigned AnswerColumns = 10010; // "Object,Value"
inline constexpr unsigned ResultColumns = 10011; // "Result of What-if?,Probability"
inline constexpr unsigned NumericColumns = 10013; // "Result of What-if?, "
inline constexpr unsigned ObjectToAnalyze = 10026;
inline constexpr unsigned MeanValue = 10027;
inline constexpr unsigned StandardDeviation = 10028;
inline constexpr unsigned Min = 10029;
inline constexpr unsigned Max = 10030;
} // namespace WhatIfIds

// Adds the built-in English texts once.
void RegisterWhatIfTexts();

class CWhatIfSession {
public:
    struct Row {
        int32_t object;
        QString name;
        int given = 0;   // an answer was stored
        int unknown = 0; // the answer is "unknown"
        double value = 0.0;
        QString text; // what the row shows
    };
    struct Choice {
        int32_t code; // -1: the unknown value
        QString text;
    };
    struct ResultRow {
        QString first, second;
    };

    CWhatIfSession(KVIndTree* tree, KVIndMotor* engine, KVDataBase* data);

    // False for a tree without shown children (the caller shows EmptyTree and closes).
    bool Open();
    // Forgets every answer and asks the first object again ("&Clear").
    void Start();

    // The question on screen.
    int32_t CurrentObject() const { return m_current; }
    int32_t CurrentType() const { return m_type; }
    bool IsSymbolic() const { return m_type == 0 || m_type == 1; }
    bool IsDate() const { return m_type >= 4 && m_type <= 6; }
    bool RangeKnown() const { return m_rangeKnown; }
    double Minimum() const { return m_min; }
    double Maximum() const { return m_max; }
    const QString& Question() const { return m_question; }
    // Handlers act only while ready.
    bool IsReady() const { return m_ready; }

    // Symbolic answers: the list entries and the chosen one (-1: none).
    const std::vector<Choice>& Choices() const { return m_choices; }
    int Chosen() const { return m_chosen; }
    void Choose(int index);
    // Numeric answers: the typed text (integer and real), the date value, the unknown check.
    const QString& Typed() const { return m_typed; }
    void SetTyped(const QString& text);
    double DateValue() const { return m_date; }
    void SetDateValue(double value);
    bool UnknownChecked() const { return m_unknownChecked; }
    void SetUnknownChecked(bool checked);
    bool Modified() const { return m_modified; }
    // "&Set" is offered only when there is an answer to store.
    bool CanSet() const;

    // Validates and stores the answer, then asks the next object. False with the message (and
    // nothing stored) when the answer is refused; false with no message when there was
    // nothing to store.
    bool Set(QString* message);
    // Another row of the answers was selected: its object is asked, the answer on screen
    // stored first when it was changed. False with the message when that answer is refused
    // (the current row stays selected).
    bool SelectRow(int row, QString* message);

    const std::vector<Row>& Rows() const { return m_rows; }
    int SelectedRow() const { return m_selected; }
    const std::vector<ResultRow>& Results() const { return m_results; }
    // The object to analyze is symbolic: the results are values with their probability.
    bool SymbolicResults() const { return m_symbolicTarget; }
    const T_KVList<KVIndMotor::s_consult>& Answers() const { return m_answers; }

private:
    int32_t Consult();
    void Ask(int32_t object);
    void ShowQuestion();
    bool Validate(int* unknown, double* value, QString* message) const;
    void Store(int unknown, double value);
    void FillResults();
    int RowOf(int32_t object) const;
    QString ValueText(int32_t object, double value) const;

    KVIndTree* m_tree;
    KVIndMotor* m_engine;
    KVDataBase* m_data;
    T_KVList<KVIndMotor::s_consult> m_answers;
    T_KVList<double> m_distribution;
    long m_target = -1;
    bool m_symbolicTarget = true;

    int32_t m_current = -1;
    int32_t m_type = 0;
    double m_min = 0.0, m_max = 0.0;
    bool m_rangeKnown = false;
    QString m_question;
    std::vector<Choice> m_choices;
    int m_chosen = -1;
    QString m_typed;
    double m_date = 0.0;
    bool m_unknownChecked = false;
    bool m_ready = false;
    bool m_modified = false;

    std::vector<Row> m_rows;
    int m_selected = -1;
    std::vector<ResultRow> m_results;
};
