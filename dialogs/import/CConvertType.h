/*
 * Shows the kinds of source in a list and remembers the selected row with the type behind each
 * row.
 */
#pragma once
#include "dialogs/import/CConvertPage.h"
#include "util/T_KVList.h"

class QListWidget;

// The first page: the kind of source.
class CConvertType : public CConvertPage {
    Q_OBJECT
public:
    CConvertType();
    void DoDataExchange(CDataExchange* dx) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;

    // Entry n is the type shown in list row n.
    T_KVList<int32_t> m_types;
    // -1 while no row is selected.
    int m_nSelection = -1;
    QListWidget* List() const { return m_list; }

private:
    QListWidget* m_list;
};
