/*
 * Declares a picture dialog with fixed control ids, public integer members for its choices, and a
 * KVPrintOptions reached through a pointer.
 */
#pragma once
// The Print Project dialog: what the project printout holds and its font.
#include "platform/CPictureDialog.h"

struct KVPrintOptions;
class QLabel;

class CPrintProjectDlg : public CPictureDialog {
    Q_OBJECT
public:
    enum Control {
        Objects = 1021,
        RecordSets = 1022,
        BuildingOptions = 1023,
        Records = 1024,
        Trees = 1025,
        Results = 1026,
        Pictures = 1027,
        Current = 1133,
        Selected = 1134,
        All = 1135,
        SelectedSet = 1136,
        AllRecords = 1137,
        Fonts = 1163,
        Prompt = 1255,
    };

    CPrintProjectDlg(KVPrintOptions* options, int preview, int selectedSetupAllowed,
                     QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnFonts();

    int m_objects, m_buildingOptions, m_setups, m_recordSets, m_trees, m_results, m_pictures,
        m_records, m_recordsChoice;

private:
    void Enable();
    // A plain pointer, so the object behind it has to stay alive for as long as the dialog uses
    // it.
    KVPrintOptions* m_options;
    int m_preview;
    int m_selectedAllowed;
};
