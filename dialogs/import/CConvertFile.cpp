/*
 * These pages take the wizard from a file name to an opened source. The file page opens the named
 * file when it is left in the forward direction, and OpenSource then reads the attributes or fills
 * the sheet's list of table names where the kind of source needs it. The table page turns that
 * list into items and opens the one picked, or opens a lone table by itself. The importer, the
 * table names and the direction of travel live on the sheet, so the work of one page is visible to
 * the next.
 */
#include "dialogs/import/CConvertFile.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <exception>

#include "dialogs/import/CImportWizard.h"
#include "dialogs/import/ImportIds.h"
#include "import/KVDBImport.h"
#include "platform/CDialog.h"
#include "platform/CPrompt.h"
#include "platform/DataExchange.h"
#include "platform/DataText.h"
#include "platform/ErrorReport.h"
#include "platform/VorelResources.h"
#include "util/CHourglass.h"

CConvertFile::CConvertFile() : CConvertPage(ImportIds::FilePage) {
    setWindowTitle(tr("Access Data Wizard"));
    AddText(QStringLiteral("*Specify a File"));
    AddText(QStringLiteral("+Specify a file name:"));
    m_edit = new QLineEdit;
    AddControl(m_edit, ImportIds::FileName);
    auto* browse = new QPushButton(tr("B&rowse..."));
    AddControl(browse, ImportIds::FileBrowse);
    browse->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Grid()->setRowStretch(Grid()->rowCount(), 1);
    connect(browse, &QPushButton::clicked, this, &CConvertFile::OnBrowse);
}

void CConvertFile::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, m_edit, m_strFileName);
}

// A return to this page closes the database that was opened when it was left, so another file can
// be chosen. The file dialog appears at once only on the way forward; cancelling it leaves the
// earlier name in place.
bool CConvertFile::OnSetActive() {
    if (!TakeImporter() || m_importer->getDBType() == kImportODBC) return false;
    if (!Forward()) m_importer->closeDB();
    SetButtons(ImportPage::File);
    if (Forward()) OnBrowse();
    return CConvertPage::OnSetActive();
}

void CConvertFile::OnBrowse() {
    if (!TakeImporter()) return;
    std::string filter;
    if (!VorelRes::LoadString(m_importer->getSetting().filterStringId, filter)) return;
    const QString path =
        Prompt::GetOpenFileName(windowTitle(), Prompt::FileFilterToQt(DataToQString(filter)));
    if (path.isEmpty()) return;
    m_strFileName = path;
    // Puts the path into the edit field. OnKillActive reads the field back into m_strFileName, so
    // without this step the picked path would be lost.
    UpdateData(false);
}

bool CConvertFile::OnKillActive() {
    const CHourglass wait;
    if (!UpdateData(true)) return false;
    // Going back needs no file name, so the checks and the opening are skipped.
    if (!Forward()) return CConvertPage::OnKillActive();
    if (m_strFileName.trimmed().isEmpty()) {
        Prompt::MessageBoxId(ImportIds::GiveFileName, Prompt::OK, Prompt::Exclamation);
        return false;
    }
    if (!TakeImporter()) return false;
    // The file system's own bytes: any name the folder holds can be opened.
    const QByteArray name = QFile::encodeName(m_strFileName);
    // Set only as the last step of the protected block. A failed open, or a block that ends early,
    // leaves it false and keeps the user on this page.
    bool ok = false;
    const bool ran = RunProtected([&] {
        m_importer->setOldDatabasePath(name.constData());
        if (m_importer->openFile(name.constData()) != 0) {
            ReportFileErrors(m_sheet->Errors(), m_strFileName);
            m_importer->closeDB();
            return;
        }
        ok = OpenSource() != 0;
    });
    return ran && ok && CConvertPage::OnKillActive();
}

CConvertOdbc::CConvertOdbc() : CConvertPage(ImportIds::OdbcPage) {
    setWindowTitle(tr("ODBC"));
    auto* list = new QListWidget;
    AddControl(list, ImportIds::OdbcList);
}

bool CConvertOdbc::OnSetActive() {
    TakeImporter();
    return false;
}

CConvertTable::CConvertTable() : CConvertPage(ImportIds::TablePage) {
    setWindowTitle(tr("Access Data Wizard"));
    AddText(QStringLiteral("*Specify a Table"));
    AddText(QStringLiteral("=Specify the table that contains the data you wish to mine:"));
    m_list = new QListWidget;
    // Sorting makes a row number differ from the index in TableNames, which is why each item
    // carries its own name.
    m_list->setSortingEnabled(true);
    AddControl(m_list, ImportIds::TableList);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_sheet) m_sheet->PressButton(CPropertySheet::ButtonNext);
    });
}

bool CConvertTable::OnSetActive() {
    if (!TakeImporter() || !ImportPageShown(ImportPage::Table, State())) return false;
    SetButtons(ImportPage::Table);
    // Going back keeps the items from the forward visit. A list of exactly one table refuses to
    // show, since it offers no choice; lists of none or of three do show.
    if (!Forward()) return m_list->count() != 1 && CConvertPage::OnSetActive();
    bool show = true;
    RunProtected([&] {
        m_list->clear();
        const KVStrList& names = m_sheet->TableNames();
        const bool files = m_importer->tableNamesAreFileNames();
        for (int i = 0; i < names.getCount(); ++i) {
            // The item keeps the name's bytes: a file name need not come back from its text.
            auto* item =
                new QListWidgetItem(files ? QFile::decodeName(names[i]) : DataToQString(names[i]));
            item->setData(Qt::UserRole, QByteArray(names[i]));
            m_list->addItem(item);
        }
        if (m_list->count() > 0) m_list->setCurrentRow(0);
        // A lone table is opened without asking. If its attributes are read, ReadAttributes gives
        // 1 and show becomes false; if opening or reading fails, show stays true and the page
        // appears.
        if (names.getCount() == 1) {
            if (m_importer->openTable(names[0]) != 0)
                ReportErrorList(m_sheet->Errors());
            else
                show = !ReadAttributes();
        }
    });
    return show && CConvertPage::OnSetActive();
}

bool CConvertTable::OnKillActive() {
    if (Forward()) {
        QListWidgetItem* item = m_list->currentItem();
        if (!item) {
            Prompt::MessageBoxId(ImportIds::SelectTable, Prompt::OK, Prompt::Exclamation);
            return false;
        }
        // Stays false unless the table opens and its attributes are read, so a failure in either
        // step keeps the page active.
        bool ok = false;
        RunProtected([&] {
            const QByteArray name = item->data(Qt::UserRole).toByteArray();
            if (m_importer->openTable(name.constData()) != 0) {
                ReportErrorList(m_sheet->Errors());
                return;
            }
            ok = ReadAttributes() != 0;
        });
        if (!ok) return false;
    }
    return CConvertPage::OnKillActive();
}
