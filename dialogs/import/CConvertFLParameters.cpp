/*
 * Lets the user describe a fixed-width text source as a list of columns, each with a name, a width
 * and a type, and reopens the source with that description. While the page is open the list
 * control holds the columns; m_layout.columns fills it on the way in and is rebuilt from it in
 * WriteSchema. The fields m_name, m_width and m_type mirror the edit row, which the selection
 * fills and which Add and Change copy into the list. Moving forward, OnWizardNext writes
 * schema.ini and opens the table, and OnKillActive reads the attributes.
 */
#include "dialogs/import/CConvertFLParameters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "dialogs/import/CImportWizard.h"
#include "dialogs/import/DelimitedSchema.h"
#include "dialogs/import/ImportIds.h"
#include "import/KVDBImport.h"
#include "import/text/KVTextDatabase.h"
#include "platform/CDialog.h"
#include "platform/CProfileFile.h"
#include "platform/CPrompt.h"
#include "platform/CReportListCtrl.h"
#include "platform/DataExchange.h"
#include "platform/DataText.h"
#include "platform/DialogHelpers.h"
#include "platform/ErrorReport.h"
#include "platform/KVSpinCtrl.h"
#include "platform/VorelResources.h"
#include "util/KVStrList.h"

namespace {
using namespace ImportIds;
constexpr int kPreviewLines = 5;

QString sourcePath(KVDBImport* importer) {
    return importer ? QFile::decodeName(importer->getOldDatabasePath()) : QString();
}
// The validator lets digits only through, but also an empty text. Emptiness therefore has its own
// meaning later: Add is refused without a width, and Change leaves the widths as they are.
QLineEdit* digits(QWidget* parent, int id) {
    auto* edit = new QLineEdit(parent);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    SetControlId(edit, id);
    return edit;
}
} // namespace

CConvertFLParameters::CConvertFLParameters() : CConvertPage(FixedPage) {
    setWindowTitle(tr("Data Access Wizard"));
    QGridLayout* g = Grid();
    m_charset = new QComboBox(this);
    SetControlId(m_charset, FormatType);
    m_decimal = new QComboBox(this);
    SetControlId(m_decimal, DecimalSymbol);
    m_nameEdit = new QLineEdit(this);
    SetControlId(m_nameEdit, ColumnName);
    m_widthEdit = digits(this, ColumnWidth);
    m_widthSpin = new KVSpinCtrl(this);
    SetControlId(m_widthSpin, WidthSpin);
    m_typeCombo = new QComboBox(this);
    SetControlId(m_typeCombo, ColumnType);
    m_list = new CReportListCtrl(this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(m_list, &CReportListCtrl::ColumnDragEnded, this,
            [this] { m_list->StoreColumnWidths(true); });
    SetControlId(m_list, ColumnList);
    m_add = new QPushButton(tr("&Add"), this);
    m_add->setDefault(true);
    SetControlId(m_add, AddColumn);
    m_remove = new QPushButton(tr("&Remove"), this);
    SetControlId(m_remove, RemoveColumn);
    m_change = new QPushButton(tr("&Change"), this);
    SetControlId(m_change, ChangeColumn);
    m_names = new QCheckBox(tr("Name of &objects on first line"), this);
    SetControlId(m_names, NamesOnFirstLine);
    m_lines = digits(this, ScannedLines);
    m_linesSpin = new KVSpinCtrl(this);
    SetControlId(m_linesSpin, FixedScanSpin);
    m_overview = new QPlainTextEdit(this);
    m_overview->setReadOnly(true);
    m_overview->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_overview->setFont(QFont(QStringLiteral("Courier New"), 9));
    SetControlId(m_overview, Overview);

    int row = 0;
    auto labelled = [&](const char* text, QWidget* w, QWidget* spin = nullptr) {
        g->addWidget(new QLabel(QString::fromLatin1(text), this), row, 0);
        if (spin) {
            auto* h = new QHBoxLayout;
            h->addWidget(w);
            h->addWidget(spin);
            g->addLayout(h, row++, 1);
        } else {
            g->addWidget(w, row++, 1);
        }
    };
    labelled("=Format type:", m_charset);
    labelled("=Decimal separator:", m_decimal);
    labelled("=Name:", m_nameEdit);
    labelled("=Width:", m_widthEdit, m_widthSpin);
    labelled("=Type:", m_typeCombo);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addWidget(m_change);
    g->addLayout(buttons, row++, 1);
    g->addWidget(m_list, row++, 0, 1, 2);
    g->addWidget(m_names, row++, 0, 1, 2);
    labelled("=Scanned lines:", m_lines, m_linesSpin);
    g->addWidget(new QLabel(QStringLiteral("=File overview:"), this), row++, 0, 1, 2);
    g->addWidget(m_overview, row++, 0, 1, 2);

    connect(m_add, &QPushButton::clicked, this, &CConvertFLParameters::OnAdd);
    connect(m_remove, &QPushButton::clicked, this, &CConvertFLParameters::OnRemove);
    connect(m_change, &QPushButton::clicked, this, &CConvertFLParameters::OnChange);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CConvertFLParameters::OnSelectionChanged);
    // Each edit by the user is read at once, so m_name, m_width and m_type stay current and
    // DoDataExchange can switch the Add button while the user types. Text set by the program does
    // not emit textEdited, so showing the fields does not lead back here.
    auto readFields = [this] {
        if (m_ready) UpdateData(true);
    };
    connect(m_nameEdit, &QLineEdit::textEdited, this, readFields);
    connect(m_widthEdit, &QLineEdit::textEdited, this, readFields);
    connect(m_widthEdit, &QLineEdit::editingFinished, this, readFields);
    connect(m_typeCombo, &QComboBox::activated, this, readFields);
}

// Reads the columns in the order shown, which is the order WriteSchema stores. QStringList::value
// gives an empty string for a missing cell instead of failing.
std::vector<FixedColumn> CConvertFLParameters::Columns() const {
    std::vector<FixedColumn> columns;
    for (int i = 0; i < m_list->GetItemCount(); ++i) {
        const QStringList* row = m_list->GetRowData(i);
        columns.push_back({row->value(0), row->value(1), row->value(2)});
    }
    return columns;
}

void CConvertFLParameters::DoDataExchange(CDataExchange* dx) {
    int names = m_layout.namesOnFirstLine ? 1 : 0;
    DDX_Check(dx, m_names, names);
    m_layout.namesOnFirstLine = names != 0;
    DDX_Text(dx, m_lines, m_layout.scannedLines);
    DDX_Text(dx, m_nameEdit, m_name);
    DDX_Text(dx, m_widthEdit, m_width);
    DDX_ComboText(dx, m_charset, m_layout.charset);
    // Four characters are enough for both entries of the list, ANSI and OEM.
    DDV_MaxChars(dx, m_layout.charset, 4);
    DDX_ComboText(dx, m_decimal, m_layout.decimalSymbol);
    if (dx->m_bSaveAndValidate) {
        m_type = m_typeCombo->currentText();
    } else {
        // The type is matched as a prefix and the first fitting entry wins. An empty type has to
        // be excluded, since every string starts with the empty one and the first entry would be
        // chosen; it ends as index -1, with nothing selected.
        int found = -1;
        for (int i = 0; !m_type.isEmpty() && i < m_typeCombo->count() && found < 0; ++i)
            if (m_typeCombo->itemText(i).startsWith(m_type)) found = i;
        m_typeCombo->setCurrentIndex(found);
    }
    // The button states are worked out in both directions, so every UpdateData call refreshes
    // them. Change and Remove need a selection; Add needs all three fields and a name that no row
    // has yet.
    T_KVList<int32_t> selected;
    m_list->GetSelectedRows(&selected);
    m_change->setEnabled(selected.getCount() > 0);
    m_remove->setEnabled(selected.getCount() > 0);
    m_add->setEnabled(!m_name.isEmpty() && !m_width.isEmpty() && !m_type.isEmpty() &&
                      m_list->FindRow(m_name) < 0);
}

bool CConvertFLParameters::OnSetActive() {
    if (!TakeImporter() || m_importer->getDBType() != kImportFixedText) return false;
    SetButtons(ImportPage::Fixed);
    m_add->setEnabled(false);
    m_remove->setEnabled(false);
    m_change->setEnabled(false);
    // The controls are filled only when the page is reached going forward. On the way back the
    // columns, the edit fields and the overview stay as the user left them.
    if (Forward()) {
        m_charset->clear();
        m_charset->addItems({QStringLiteral("ANSI"), QStringLiteral("OEM")});
        m_decimal->clear();
        m_decimal->addItems({QStringLiteral(","), QStringLiteral(".")});
        m_typeCombo->clear();
        for (int i = 0; i < 3; ++i)
            m_typeCombo->addItem(VorelRes::StringItem(FixedTypes, i));
        m_name.clear();
        m_width.clear();
        m_type.clear();
        ReadSchema();
        QString text;
        QFile file(sourcePath(m_importer));
        if (file.open(QIODevice::ReadOnly)) {
            // Reads raw lines, not records, and stops at the end of the file, so a short file
            // gives fewer than five rows. A line longer than the limit given to readLine continues
            // on the next row of the overview and uses up one of the five.
            for (int i = 0; i < kPreviewLines && !file.atEnd(); ++i) {
                QByteArray line = file.readLine(KVTextDatabase::kMaxLineCapacity);
                if (line.endsWith('\n')) line.chop(1);
                text += DataToQString(line) + "\r\n";
            }
        }
        m_overview->setPlainText(text);
        // The order name, width, type is fixed here. Columns, OnChange and OnSelectionChanged
        // reach the cells by the indexes 0, 1 and 2, so a change of order must be made in all of
        // them.
        KVStrList titles;
        for (int i = 0; i < 3; ++i) {
            std::string title;
            QStringToData(VorelRes::StringItem(FixedColumns, i), &title);
            titles.add(title.c_str());
        }
        const int widths[3] = {130, 48, 56};
        m_list->SetColumns(&titles, widths);
        for (const FixedColumn& c : m_layout.columns)
            m_list->AddRow(new QStringList{c.name, c.width, c.type});
        UpdateData(false);
    }
    const bool shown = CConvertPage::OnSetActive();
    m_widthSpin->SetBuddy(m_widthEdit);
    m_widthSpin->SetRange(0, 32767, 1);
    m_linesSpin->SetBuddy(m_lines);
    m_linesSpin->SetRange(0, 32767, 1);
    // Set last, so that selection changes during the first filling do not reach
    // OnSelectionChanged's work and overwrite the fields. It is not reset afterwards.
    m_ready = true;
    return shown;
}

// If schema.ini cannot be loaded, the user is told and m_layout stays as it was; OnSetActive then
// shows whatever columns it holds.
void CConvertFLParameters::ReadSchema() {
    const QString source = sourcePath(m_importer);
    CProfileFile schema(DelimitedSchema::SchemaPath(source));
    if (!schema.Load()) {
        Prompt::MessageBox(FormatMessage(VorelRes::String(SchemaUnreadable), {schema.Path()}),
                           Prompt::OK, Prompt::Exclamation);
        return;
    }
    FixedSchema::Read(schema, DelimitedSchema::SectionName(source), &m_layout);
}

// Everything that can be refused is tested before schema.ini is written: an empty list, the
// exchange with the controls and the layout check. The source is closed and reopened only after
// the file has been stored.
bool CConvertFLParameters::WriteSchema() {
    if (m_list->GetItemCount() == 0) {
        Prompt::MessageBoxId(NoColumns, Prompt::OK, Prompt::Exclamation);
        return false;
    }
    if (!UpdateData(true)) return false;
    m_layout.columns = Columns();
    if (const unsigned problem = FixedSchema::Check(m_layout)) {
        Prompt::MessageBoxId(problem, Prompt::OK, Prompt::Exclamation);
        return false;
    }
    if (m_sheet) m_sheet->m_bForward = 1;
    if (!TakeImporter()) return false;
    const QString source = sourcePath(m_importer);
    CProfileFile schema(DelimitedSchema::SchemaPath(source));
    const QFileInfo info(schema.Path());
    const bool readOnly = info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
    // Unlike on the delimited page, a failed save stops the wizard. Nothing in this method hands
    // m_layout to the importer directly, so the user could not go on with a layout that was not
    // stored.
    if (readOnly || !schema.Load() || schema.IsReadOnly() ||
        !FixedSchema::Write(schema, DelimitedSchema::SectionName(source), m_layout)) {
        Prompt::MessageBox(FormatMessage(VorelRes::String(SchemaUnwritable), {schema.Path()}),
                           Prompt::OK, Prompt::Exclamation);
        return false;
    }
    // The path is copied before closeDB because it is needed twice afterwards, to open the file
    // and to form the table name.
    const QByteArray path(m_importer->getOldDatabasePath());
    m_importer->closeDB();
    if (m_importer->openFile(path.constData()) != 0) {
        ReportErrorList(m_sheet->Errors());
        return false;
    }
    // The table is named after the file, with the last dot turned into '#': "/data/sales.v2.txt"
    // gives "sales.v2#txt". A path without a slash is taken whole, since -1 + 1 is 0, and a name
    // without a dot is left unchanged.
    QByteArray table = path.mid(path.lastIndexOf('/') + 1);
    if (const qsizetype dot = table.lastIndexOf('.'); dot >= 0) table[dot] = '#';
    if (m_importer->openTable(table.constData()) != 0) {
        ReportErrorList(m_sheet->Errors());
        return false;
    }
    return true;
}

int CConvertFLParameters::OnWizardNext() {
    bool ok = false;
    // The page stays unless WriteSchema ran to its end and returned true; ok starts as false to
    // cover a call that was cut short.
    if (!RunProtected([&] { ok = WriteSchema(); }) || !ok) return -1;
    return CConvertPage::OnWizardNext();
}

bool CConvertFLParameters::OnKillActive() {
    if (Forward() && m_importer && m_importer->getDBType() == kImportFixedText) {
        bool ok = false;
        if (!RunProtected([&] { ok = ReadAttributes() != 0; }) || !ok) return false;
    }
    return CConvertPage::OnKillActive();
}

void CConvertFLParameters::OnAdd() {
    UpdateData(true);
    // Tests the same conditions as the Add button's state, on values just read from the controls,
    // so Add never makes a second row with a name already listed.
    if (m_name.isEmpty() || m_width.isEmpty() || m_type.isEmpty() || m_list->FindRow(m_name) >= 0)
        return;
    T_KVList<int32_t> selected;
    m_list->GetSelectedRows(&selected);
    // The row takes its copies before it is inserted, because a change of selection would let
    // OnSelectionChanged rewrite the three fields. With exactly one row selected its index is
    // passed as the place; otherwise -1 is passed.
    auto* row = new QStringList{m_name, m_width, m_type};
    m_list->AddRow(row, selected.getCount() == 1 ? selected[0] : -1);
    m_name.clear();
    m_width.clear();
    m_type.clear();
    UpdateData(false);
    m_nameEdit->setFocus();
}

void CConvertFLParameters::OnRemove() {
    T_KVList<int32_t> selected;
    m_list->GetSelectedRows(&selected);
    std::vector<int> rows;
    for (int32_t i = 0; i < selected.getCount(); ++i)
        rows.push_back(selected[i]);
    // Sorting through reverse iterators puts the highest index first, so a deletion does not shift
    // the rows still to go. For rows 1 and 3, deleting 1 first would move the old row 4 to index
    // 3, and the wrong one would be removed.
    std::sort(rows.rbegin(), rows.rend());
    for (int r : rows)
        m_list->DeleteRow(r);
    UpdateData(true);
}

// A name is written only when one row is selected, while width and type go to every selected row.
// An empty field means "leave as it is": with width 12 and no type, all selected rows get 12 and
// keep their own types.
void CConvertFLParameters::OnChange() {
    UpdateData(true);
    T_KVList<int32_t> selected;
    m_list->GetSelectedRows(&selected);
    if (selected.getCount() == 1 && !m_name.isEmpty()) m_list->SetCellText(selected[0], 0, m_name);
    for (int32_t i = 0; i < selected.getCount(); ++i) {
        if (!m_width.isEmpty()) m_list->SetCellText(selected[i], 1, m_width);
        if (!m_type.isEmpty()) m_list->SetCellText(selected[i], 2, m_type);
    }
    UpdateData(false);
}

void CConvertFLParameters::OnSelectionChanged() {
    if (!m_ready) return;
    T_KVList<int32_t> selected;
    m_list->GetSelectedRows(&selected);
    m_name.clear();
    m_width.clear();
    m_type.clear();
    m_nameEdit->setEnabled(selected.getCount() <= 1);
    if (selected.getCount() == 1) m_name = m_list->GetRowData(selected[0])->value(0);
    // The first row sets width and type, and each further row clears a value it does not share.
    // Widths 8, 8 and 5 leave the field empty, while types that all agree stay shown. OnChange
    // then skips the emptied field, so differing values are not levelled by accident.
    for (int32_t i = 0; i < selected.getCount(); ++i) {
        const QStringList* row = m_list->GetRowData(selected[i]);
        if (i == 0) {
            m_width = row->value(1);
            m_type = row->value(2);
        } else {
            if (row->value(1) != m_width) m_width.clear();
            if (row->value(2) != m_type) m_type.clear();
        }
    }
    // Shows the values gathered above and, through DoDataExchange, sets the buttons for the new
    // selection. With one row selected its name is found in the list, so Add stays disabled until
    // the name is edited.
    UpdateData(false);
}
