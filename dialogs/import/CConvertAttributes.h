#pragma once
#include <QStringList>
#include <vector>

#include "dialogs/import/CConvertPage.h"
#include "platform/CPictureDialog.h"
#include "util/KVStrList.h"
#include "util/T_KVList.h"

class CReportListCtrl;
class KVDBImport;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// The objects of the source: their types and whether they are mined.
class CConvertAttributes : public CConvertPage {
    Q_OBJECT
public:
    CConvertAttributes();
    void DoDataExchange(CDataExchange* dx) override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    int OnWizardBack() override;
    bool OnWizardFinish() override;

    void ApplyType(int commandId);
    void ApplyMine(const QString& label);
    void UpdateSelectionFields();
    void OnOrder();

    CReportListCtrl* List() const { return m_list; }
    QComboBox* TypeCombo() const { return m_typeCombo; }
    QComboBox* MineCombo() const { return m_mineCombo; }
    QPushButton* OrderButton() const { return m_order; }

    QString m_mine, m_type, m_objects;

private:
    QString TypeLabel(int32_t type) const;
    T_KVList<int32_t> ObjectsOf(const T_KVList<int32_t>& rows) const;
    void Fill();
    // Keeps each value order given before the source was read again only while it holds
    // every value the source has now.
    void CheckValueOrders();
    // The user's choices, kept across a visit back to the pages before.
    struct Kept {
        QStringList names;
        std::vector<int32_t> types;
        std::vector<int> include;
    } m_kept;

    QStringList m_typeLabels;
    QString m_unknownLabel;
    bool m_ready = false;
    CReportListCtrl* m_list;
    QComboBox *m_typeCombo, *m_mineCombo;
    QLineEdit* m_objectsEdit;
    QPushButton* m_order;
};

// The order of an ordered symbolic object's values.
class COrderValuesDialog : public CPictureDialog {
    Q_OBJECT
public:
    COrderValuesDialog(KVDBImport* importer, const QString& name, QWidget* parent = nullptr);
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void Move(int buttonId);
    QListWidget* Values() const { return m_values; }
    // False when the importer could not give the object's values (nothing to order).
    bool HasValues() const { return m_hasValues; }

private:
    KVDBImport* m_importer;
    QString m_name;
    QListWidget* m_values;
    bool m_hasValues = false;
};
