#pragma once
// The object definition dialogs: the identifiers of one object, its label editable; the range
// of a numeric object, the values of a symbolic one with their labels editable.
#include <QString>
#include <functional>
#include <memory>

#include "dialogs/objects/CObjectDefinition.h"
#include "platform/CPictureDialog.h"

class CReportListCtrl;
class QGridLayout;
class QLineEdit;

class CObjectDlg : public CPictureDialog {
    Q_OBJECT
public:
    CObjectDlg(int templateId, long objectIndex, KVAttributeArray* dictionary, QWidget* parent);

    // The edited copy; the caller takes it back after OK.
    const KVAttributeArray& Dictionary() const { return m_definition.dictionary; }
    long ObjectIndex() const { return m_definition.objectIndex; }
    int RefusalCount() const { return m_refusals; }

    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    // Leaving the label field.
    void OnKillFocusLabel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Runs the check of a field the focus leaves.
    virtual void LeaveField(QWidget* field);
    virtual bool StoreRows() { return m_definition.Store(m_code, m_label); }
    // Tells the user why a text was refused; counts the refusal.
    void Refuse(CObjectDefinition::Check check, const QString& text);
    void WatchFocus(QWidget* field);
    QLineEdit* AddEdit(QGridLayout* grid, int row, int id, const char* fallback, bool editable);

    CObjectDefinition m_definition;
    QString m_code;
    QString m_label;
    int m_refusals = 0;
    QGridLayout* m_body; // rows below the identifiers

private:
    bool m_closing = false; // OK runs the leaving check itself
};

// Real, integer and date-and-time objects: the range, read-only.
class CRangeObjectDlg : public CObjectDlg {
    Q_OBJECT
public:
    CRangeObjectDlg(int templateId, long objectIndex, KVAttributeArray* dictionary,
                    QWidget* parent);
    void DoDataExchange(CDataExchange* dx) override;

private:
    QString m_minimum;
    QString m_maximum;
};

class CRealObjectDlg : public CRangeObjectDlg {
    Q_OBJECT
public:
    CRealObjectDlg(long objectIndex, KVAttributeArray* dictionary, QWidget* parent = nullptr);
};

class CIntegerObjectDlg : public CRangeObjectDlg {
    Q_OBJECT
public:
    CIntegerObjectDlg(long objectIndex, KVAttributeArray* dictionary, QWidget* parent = nullptr);
};

class CDateTimeObjectDlg : public CRangeObjectDlg {
    Q_OBJECT
public:
    CDateTimeObjectDlg(long objectIndex, KVAttributeArray* dictionary, QWidget* parent = nullptr);
};

class CSymbolicObjectDlg : public CObjectDlg {
    Q_OBJECT
public:
    CSymbolicObjectDlg(long objectIndex, KVAttributeArray* dictionary, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // The values list's selection changed.
    void OnSelectionChanged();
    // Leaving the value-label field.
    void OnKillFocusValueLabel();
    CReportListCtrl* ValuesList() const { return m_values; }
    int SelectedRow() const { return m_selectedRow; }

protected:
    void LeaveField(QWidget* field) override;
    bool StoreRows() override;

private:
    void CheckValueLabel();

    int m_selectedRow = -1;
    CReportListCtrl* m_values;
    QString m_valueCode;
    QString m_valueLabel;
    bool m_inSelection = false;
};

// The dialog of the object's type; null for a type that opens none or an index outside the
// dictionary.
std::unique_ptr<CObjectDlg> CreateObjectDialog(long objectIndex, KVAttributeArray* dictionary,
                                               QWidget* parent = nullptr);

// Runs the object's dialog (run: the modal run, 1 for OK) and, on OK, puts its edited copy into
// the dictionary; false on Cancel or when the object's type opens no dialog.
bool EditObject(long objectIndex, KVAttributeArray* dictionary, QWidget* parent,
                const std::function<int(CObjectDlg&)>& run);

// Makes the objects window open these dialogs.
void InstallObjectDialogs();
