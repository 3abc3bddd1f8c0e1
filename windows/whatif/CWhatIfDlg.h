#pragma once
// The What-if? dialog: the question on the left, the answers given so far and the prediction
// on the right, one above the other. What it asks and predicts comes from CWhatIfSession; the
// dialog only shows it and hands the user's choices back.
#include <QSplitter>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/CPictureDialog.h"
#include "util/T_KVList.h"
#include "windows/whatif/CWhatIfSession.h"

class CReportListCtrl;
class CTreeDialogs;
class CProjectDocument;
class KVDataBase;
class KVIndMotor;
class KVIndTree;
class KVSpinCtrl;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QValidator;

namespace WhatIfCtl {
inline constexpr int Template = 225;
inline constexpr unsigned Picture = 243;
inline constexpr int QuestionText = 1242;
inline constexpr int Values = 1212;
inline constexpr int Value = 1238;
inline constexpr int Spin = 1259;
inline constexpr int Unknown = 1021;
inline constexpr int Set = 1239;
inline constexpr int Clear = 1170;
inline constexpr int Close = 2;
inline constexpr int Help = 57670;
inline constexpr int SplitterPlace = 1241;
inline constexpr int Answers = 2001;
inline constexpr int Results = 2002;
inline constexpr int FirstPane = 0xE900;
// Statics and groups without a control of their own, numbered for the text tables.
inline constexpr int QuestionGroup = 30320;
inline constexpr int Explanation = 30321;
} // namespace WhatIfCtl

class CWhatIfDlg;

// The answers given so far: one row per object, its name and the answer's text. The object's id
// rides in the row beside the texts, so rows are never found again by name.
class CPathView : public QWidget {
    Q_OBJECT
public:
    explicit CPathView(QWidget* parent = nullptr);
    void Init(CWhatIfDlg* dialog);
    // Follows the session's rows, keeping the order the user sorted them in.
    void Fill(const std::vector<CWhatIfSession::Row>& rows, int selected);
    // The object of a displayed row, or -1.
    int32_t RowObject(int row) const;
    int FindObjectRow(int32_t object) const;
    int GetSelectedRow() const;
    void SelectRow(int row);
    CReportListCtrl* List() const { return m_list; }
    // Column widths shared by every opening until the program ends.
    static T_KVList<int>& Widths();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CReportListCtrl* m_list;
};

// The prediction: values with their probability, or five statistics of a numeric object.
class CResultView : public QWidget {
    Q_OBJECT
public:
    explicit CResultView(QWidget* parent = nullptr);
    void Init(CWhatIfDlg* dialog, bool symbolic);
    void Fill(const std::vector<CWhatIfSession::ResultRow>& rows);
    CReportListCtrl* List() const { return m_list; }
    static T_KVList<int>& Widths();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CReportListCtrl* m_list;
};

// Two rows that keep the upper row's share of the height as the dialog is resized.
class CWhatIfSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit CWhatIfSplitter(QWidget* parent = nullptr);
    double Share() const { return m_share; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_firstLayout = true;
    double m_share = 0.5;
    int m_lastHeight = -1;
};

class CWhatIfDlg : public CPictureDialog {
    Q_OBJECT
public:
    CWhatIfDlg(QWidget* parent, KVIndTree* tree, KVIndMotor* engine, CProjectDocument* document);
    ~CWhatIfDlg() override;

    // False for an empty tree: the message is shown and the dialog ends with 1.
    bool OnInitDialog() override;
    int DoModal() override;
    void DoDataExchange(CDataExchange* dx) override;
    void done(int result) override;

    // "&Set", "&Clear", "&Unknown value" and a row chosen in the answers, as the controls do.
    void OnSet();
    void OnClear();
    void OnUnknown();
    void OnAnswerSelected(int row);

    // Replaces the modal loop once the dialog is initialised (tests answer the dialog here).
    using ModalRun = std::function<int(CWhatIfDlg&)>;
    static ModalRun& ModalHook();

    CWhatIfSession& Session() { return m_session; }
    KVIndTree* Tree() const { return m_tree; }
    CPathView* PathView() const { return m_path; }
    CResultView* ResultView() const { return m_result; }
    CWhatIfSplitter* Splitter() const { return m_splitter; }
    bool IsEmptyTree() const { return m_empty; }

private:
    // Shows what the session holds: answers, question, value controls, results.
    void Refresh();
    void ShowValueControls();
    // A typed date is read when it differs from the one shown; false with the message.
    bool ReadDate(QString* message);
    void Refuse(const QString& message);
    int ChosenValue() const;

    KVIndTree* m_tree;
    KVIndMotor* m_engine;
    CProjectDocument* m_doc;
    KVDataBase* m_data;
    CWhatIfSession m_session;
    bool m_empty = false;
    bool m_filling = false;
    int32_t m_shownObject = -1;
    QString m_dateShown; // the date text put in the edit for the stored answer

    QLabel* m_question = nullptr;
    QListWidget* m_values = nullptr;
    QLineEdit* m_value = nullptr;
    QValidator* m_digits = nullptr;
    KVSpinCtrl* m_spin = nullptr;
    QCheckBox* m_unknown = nullptr;
    QPushButton* m_set = nullptr;
    CWhatIfSplitter* m_splitter = nullptr;
    CPathView* m_path = nullptr;
    CResultView* m_result = nullptr;
};

// Runs the dialog over the tree; the document's What-if? and the tree window's come here.
void RunWhatIf(CProjectDocument& document, KVIndTree* tree);
// Installs the tree window's What-if? and answers the part installed.
CTreeDialogs* InstallWhatIf();
