#pragma once
// The Discover Rules dialog: a symbolic object, one of its values, a sort order and a
// threshold. Its last choices are kept for the next opening until the program ends.
#include <QString>
#include <cstdint>
#include <functional>

#include "platform/CPictureDialog.h"

class KVDataBase;
class KVIndMotor;
class KVProject;
class QComboBox;
class QPushButton;

class CRulesDialog : public CPictureDialog {
    Q_OBJECT
public:
    explicit CRulesDialog(QWidget* parent = nullptr);

    void SetProject(KVProject* project);
    int DoModal() override;
    // Tests: answers in place of the modal run, on the initialised dialog (1 OK, 2 Cancel).
    static std::function<int(CRulesDialog&)>& ModalHook();
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    // Another object was chosen: its values replace the value list.
    void OnSelchangeObject();

    QString m_objectText;
    QString m_valueText;
    double m_threshold;
    int m_sort; // 0 ascending, 1 descending
    int m_breakLine;
    int m_reserved = 0;
    // What the texts stand for, taken with them (labels need not be unique): -1 when none.
    int32_t m_objectId = -1;
    int32_t m_valueCode = -1;

    // The break-line flag kept for the report (set at each OK).
    static int KeptBreakLine();
    // Back to the start-up choices (tests).
    static void ResetKept();

private:
    void FillValues();
    void EnableOK();

    KVDataBase* m_data = nullptr;
    KVIndMotor* m_motor = nullptr;
    QComboBox* m_objects;
    QComboBox* m_values;
    QPushButton* m_ok;
};
