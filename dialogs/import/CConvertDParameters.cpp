/*
 * Shows and edits how a delimited text source is split into fields, and has the source opened
 * again with that layout before the wizard moves on. The page shares one state, m_layout:
 * ReadSchema or SetParameters fills it, UpdateData carries it to the controls and back, and
 * WriteSchema checks it and hands it to schema.ini and to the reader. On the way forward
 * OnWizardNext stores the layout and reopens the source, while OnKillActive reads the attributes.
 * The click and focus handlers put a separator back when the user's last change would leave none.
 */
#include "dialogs/import/CConvertDParameters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>

#include "data/KVError.h"
#include "dialogs/import/CImportWizard.h"
#include "dialogs/import/ImportIds.h"
#include "import/KVDBImport.h"
#include "import/text/KVTextCharset.h"
#include "import/text/KVTextDatabase.h"
#include "import/text/KVTextImport.h"
#include "platform/CDialog.h"
#include "platform/CProfileFile.h"
#include "platform/CPrompt.h"
#include "platform/DataExchange.h"
#include "platform/DataText.h"
#include "platform/DialogHelpers.h"
#include "platform/ErrorReport.h"
#include "platform/KVSpinCtrl.h"
#include "platform/VorelResources.h"

namespace {
using namespace ImportIds;
constexpr int kPreviewLines = 5;

QCheckBox* check(const QString& text, int id, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    SetControlId(box, id);
    return box;
}
QComboBox* combo(int id, bool editable, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setEditable(editable);
    SetControlId(box, id);
    return box;
}
// The importer holds its path as encoded bytes, so it is decoded the way Qt decodes file names.
// Without an importer the result is a null string.
QString sourcePath(KVDBImport* importer) {
    return importer ? QFile::decodeName(importer->getOldDatabasePath()) : QString();
}
} // namespace

CConvertDParameters::CConvertDParameters() : CConvertPage(DelimitedPage) {
    setWindowTitle(tr("Access Data Wizard"));
    QGridLayout* g = Grid();
    m_tab = check(tr("&Tab"), Tab, this);
    m_comma = check(tr("&Comma"), Comma, this);
    m_space = check(tr("S&pace"), Space, this);
    m_semicolon = check(tr("&Semi-column"), Semicolon, this);
    m_other = check(tr("&Other"), Other, this);
    m_otherEdit = new QLineEdit(this);
    SetControlId(m_otherEdit, OtherSeparators);
    m_otherEdit->installEventFilter(this);
    m_charset = combo(FormatType, false, this);
    m_decimal = combo(DecimalSymbol, false, this);
    m_qualifier = combo(TextQualifier, true, this);
    m_consecutive = check(tr("Ident&ical consecutive separators are unique"), Consecutive, this);
    m_names = check(tr("Na&me of objects on first line"), NamesOnFirstLine, this);
    m_lines = new QLineEdit(this);
    // The pattern refuses anything but digits, yet it accepts an empty field and sets no upper
    // bound.
    m_lines->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_lines));
    SetControlId(m_lines, ScannedLines);
    m_spin = new KVSpinCtrl(this);
    SetControlId(m_spin, ScannedSpin);
    m_spin->SetBuddy(m_lines);
    m_spin->SetRange(1, 32767, 1);
    m_overview = new QPlainTextEdit(this);
    m_overview->setReadOnly(true);
    m_overview->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_overview->setFont(QFont(QStringLiteral("Courier New"), 9));
    SetControlId(m_overview, Overview);

    int row = 0;
    g->addWidget(m_tab, row, 0);
    g->addWidget(m_comma, row++, 1);
    g->addWidget(m_space, row, 0);
    g->addWidget(m_semicolon, row++, 1);
    g->addWidget(m_other, row, 0);
    g->addWidget(m_otherEdit, row++, 1);
    // Both widgets go on the current row, and the increment in the second call moves on to the
    // next one. The lambda captures row by reference, so the order of the calls is the order on
    // the page.
    auto addLabelled = [&](const char* text, QWidget* w) {
        g->addWidget(new QLabel(QString::fromLatin1(text), this), row, 0);
        g->addWidget(w, row++, 1);
    };
    addLabelled("=Format type:", m_charset);
    addLabelled("=Decimal separator:", m_decimal);
    addLabelled("=Text identifier:", m_qualifier);
    g->addWidget(m_consecutive, row++, 0, 1, 2);
    g->addWidget(m_names, row++, 0, 1, 2);
    auto* lines = new QHBoxLayout;
    lines->addWidget(m_lines);
    lines->addWidget(m_spin);
    g->addWidget(new QLabel(QStringLiteral("=Scanned lines:"), this), row, 0);
    g->addLayout(lines, row++, 1);
    g->addWidget(new QLabel(QStringLiteral("=File overview:"), this), row++, 0, 1, 2);
    g->addWidget(m_overview, row++, 0, 1, 2);

    // The clicked signal comes from the user only; setChecked does not emit it. The handlers can
    // therefore tick boxes themselves without being called again.
    for (QCheckBox* box : {m_tab, m_comma, m_semicolon, m_space})
        connect(box, &QCheckBox::clicked, this, [this, box] { OnSeparatorClicked(box); });
    connect(m_other, &QCheckBox::clicked, this, &CConvertDParameters::OnOtherClicked);
}

// Runs in both directions: with m_bSaveAndValidate set the controls are copied into m_layout,
// otherwise m_layout is shown. Both ways end in UpdateOther, so the separator field is enabled
// exactly when its box is ticked.
void CConvertDParameters::DoDataExchange(CDataExchange* dx) {
    // DDX_Check works on an int while the layout holds bools, so the value goes through a
    // temporary. When showing, it comes back unchanged; when saving, any nonzero state counts as
    // ticked.
    auto flag = [dx](QCheckBox* box, bool& value) {
        int v = value ? 1 : 0;
        DDX_Check(dx, box, v);
        value = v != 0;
    };
    flag(m_tab, m_layout.tab);
    flag(m_comma, m_layout.comma);
    flag(m_space, m_layout.space);
    flag(m_semicolon, m_layout.semicolon);
    flag(m_other, m_layout.other);
    flag(m_consecutive, m_layout.consecutiveAsOne);
    flag(m_names, m_layout.namesOnFirstLine);
    DDX_Text(dx, m_otherEdit, m_layout.otherSeparators);
    DDX_Text(dx, m_lines, m_layout.scannedLines);
    DDX_ComboText(dx, m_charset, m_layout.charset);
    DDV_MaxChars(dx, m_layout.charset, 5);
    if (dx->m_bSaveAndValidate) {
        m_layout.decimalSymbol = m_decimal->currentText();
        m_layout.textQualifier = m_qualifier->currentText();
    } else {
        // A symbol the list lacks is the file's own: shown as it is, never replaced.
        if (m_decimal->findText(m_layout.decimalSymbol) < 0)
            m_decimal->addItem(m_layout.decimalSymbol);
        m_decimal->setCurrentIndex(m_decimal->findText(m_layout.decimalSymbol));
        // This combo is editable, so setCurrentText also shows a qualifier that is not in the
        // list. The decimal combo is not, which is why a missing symbol has to be added there
        // first.
        m_qualifier->setCurrentText(m_layout.textQualifier);
    }
    DDV_MaxChars(dx, m_layout.decimalSymbol, 1);
    UpdateOther();
}

void CConvertDParameters::UpdateOther() {
    m_otherEdit->setEnabled(m_other->isChecked());
}

bool CConvertDParameters::OnSetActive() {
    if (IsFirstPage()) SetButtons(ImportPage::Delimited);
    if (!TakeImporter() || m_importer->getDBType() != kImportText) return false;
    // The lists are rebuilt on each visit, which prevents double entries and drops a symbol that
    // DoDataExchange added for an earlier layout. The selections are lost here, but m_layout still
    // has them and UpdateData(false) below restores them.
    m_charset->clear();
    m_charset->addItems({QStringLiteral("ANSI"), QStringLiteral("OEM"), DelimitedSchema::kUtf8});
    m_decimal->clear();
    m_decimal->addItems({QStringLiteral(","), QStringLiteral(".")});
    m_qualifier->clear();
    m_qualifier->addItems({QStringLiteral("\""), QStringLiteral("'"), QStringLiteral("None")});
    m_otherEdit->setEnabled(false);
    // A layout that could not be saved is kept while the source stays the same.
    const bool keptInMemory =
        !m_unsavedSource.isEmpty() && sourcePath(m_importer) == m_unsavedSource;
    // The file is read only when nobody has supplied a layout yet. Parameters set by
    // SetParameters, or a layout already accepted by WriteSchema, would otherwise be overwritten
    // by what schema.ini says.
    if (!m_parametersSet && !keptInMemory) ReadSchema();
    if (!m_previewLoaded) {
        // The preview has a reader and an error object of its own, so the importer's reader is not
        // moved. If the file cannot be opened, the overview stays empty and the page is still
        // shown.
        KVError quiet;
        KVTextDatabase preview(&quiet);
        QString text;
        const bool utf8 = KVFileLooksLikeUtf8(m_importer->getOldDatabasePath());
        if (preview.Open(m_importer->getOldDatabasePath()) == 0) {
            // Five lines whatever the reader answers: a short file ends in empty lines.
            for (int i = 0; i < kPreviewLines; ++i) {
                preview.ReadNextLine();
                const char* line = preview.GetLine();
                const char* shown = line ? line : "";
                // A record whose quoted field holds a line break stays on one row.
                QString record = utf8 ? QString::fromUtf8(shown) : DataToQString(shown);
                record.replace(QLatin1Char('\n'), QLatin1Char(' '));
                text += record + "\r\n";
            }
            preview.Close();
        }
        m_overview->setPlainText(text);
        // Set even when opening failed, so the preview is not tried again until OnWizardBack
        // clears the flag.
        m_previewLoaded = true;
    }
    UpdateData(false);
    return CConvertPage::OnSetActive();
}

void CConvertDParameters::ReadSchema() {
    const QString source = sourcePath(m_importer);
    CProfileFile schema(DelimitedSchema::SchemaPath(source));
    // When schema.ini cannot be loaded the user is told and m_layout keeps the values it had; the
    // page goes on with those.
    if (!schema.Load()) {
        Prompt::MessageBox(FormatMessage(VorelRes::String(SchemaUnreadable), {schema.Path()}),
                           Prompt::OK, Prompt::Exclamation);
        return;
    }
    QString badDecimal;
    // A file that shows UTF-8 is proposed as such unless schema.ini says otherwise.
    const QString proposed = KVFileLooksLikeUtf8(m_importer->getOldDatabasePath())
                                 ? DelimitedSchema::kUtf8
                                 : QStringLiteral("ANSI");
    DelimitedSchema::Read(schema, DelimitedSchema::SectionName(source), &m_layout, &badDecimal,
                          proposed);
    // The test is for null, not for empty: badDecimal starts as a null string, so any value put
    // there by Read, even an empty one, brings up the message.
    if (!badDecimal.isNull())
        Prompt::MessageBox(FormatMessage(VorelRes::String(BadDecimal), {badDecimal, schema.Path()}),
                           Prompt::OK, Prompt::Exclamation);
}

// The controls are read and checked before anything is touched, so a refused layout changes
// neither schema.ini nor the reader. A failed save does not stop the method, but a failure to
// check the parameters or to reopen the source does.
bool CConvertDParameters::WriteSchema() {
    if (!UpdateData(true)) return false;
    if (const unsigned problem = DelimitedSchema::Check(m_layout)) {
        Prompt::MessageBoxId(problem, Prompt::OK, Prompt::Exclamation);
        return false;
    }
    if (!TakeImporter()) return false;
    const QString source = sourcePath(m_importer);
    CProfileFile schema(DelimitedSchema::SchemaPath(source));
    // A file the user made read-only is left alone, whoever runs the program.
    const QFileInfo file(schema.Path());
    const bool readOnly = file.exists() && !(file.permissions() & QFileDevice::WriteOwner);
    // The order matters: the existing content is loaded before the section is written into it, and
    // a file marked read-only is not even loaded. The first condition that fails skips the rest.
    const bool written =
        !readOnly && schema.Load() && !schema.IsReadOnly() &&
        DelimitedSchema::Write(schema, DelimitedSchema::SectionName(source), m_layout);
    // A folder the user cannot write is no reason to stop: the layout is used as it stands,
    // and the user is told once, without a question, that it will not be remembered.
    m_unsavedSource = written ? QString() : source;
    if (!written && m_sheet)
        m_sheet->SetNote(FormatMessage(VorelRes::String(LayoutNotRemembered),
                                       {QDir::toNativeSeparators(schema.Path())}));
    // The cast is unchecked. It relies on OnSetActive, which refuses to show the page unless the
    // importer's type is kImportText.
    auto* text = static_cast<KVTextImport*>(m_importer);
    KVTextDatabase* reader = text->getTextImportDatabase();
    if (!reader) return false;
    DelimitedSchema::ToParameters(m_layout, &m_given);
    reader->setImportParameters(m_given.parameters);
    if (reader->CheckParameters() != 0) {
        ReportErrorList(m_sheet->Errors());
        return false;
    }
    // The source is read again from its start with the layout just given.
    m_importer->closeDB();
    if (m_importer->openFile(m_importer->getOldDatabasePath()) != 0) {
        ReportErrorList(m_sheet->Errors());
        return false;
    }
    // From now on m_layout is the accepted layout, so OnSetActive will not read schema.ini over it
    // when the user returns from a later page.
    m_parametersSet = true;
    return true;
}

// Must come before the page is activated to have an effect on the first display: the flag set here
// makes OnSetActive skip ReadSchema.
void CConvertDParameters::SetParameters(const KVImportParameters& parameters) {
    m_layout = DelimitedSchema::FromParameters(parameters);
    m_parametersSet = true;
}

int CConvertDParameters::OnWizardNext() {
    if (!WriteSchema()) return -1;
    return CConvertPage::OnWizardNext();
}

bool CConvertDParameters::OnKillActive() {
    // Attributes are read only when moving forward. Since ok starts as false, both a call that
    // does not run to its end and a zero result keep the user on this page.
    if (Forward() && m_importer && m_importer->getDBType() == kImportText) {
        bool ok = false;
        if (!RunProtected([&] { ok = ReadAttributes() != 0; }) || !ok) return false;
    }
    return CConvertPage::OnKillActive();
}

// Going back may lead to another source, so the preview and the layout count as not loaded. A
// layout that could not be saved still survives, because m_unsavedSource is kept and compared with
// the source on the next visit.
int CConvertDParameters::OnWizardBack() {
    m_previewLoaded = false;
    m_parametersSet = false;
    return CConvertPage::OnWizardBack();
}

// If Tab is the only box ticked and the user clears it, the first UpdateData leaves no separator,
// so Tab is ticked again. The second UpdateData brings that correction into m_layout. A ticked
// Other box is accepted even while its field is empty.
void CConvertDParameters::OnSeparatorClicked(QCheckBox* box) {
    UpdateData(true);
    if (m_layout.Separators().isEmpty() && !m_layout.other) box->setChecked(true);
    UpdateData(true);
    UpdateOther();
}

void CConvertDParameters::OnOtherClicked() {
    UpdateData(true);
    // When clearing Other leaves no separator, the text in its field decides: with a character
    // there Other is ticked again, with an empty field Comma takes its place.
    if (m_layout.Separators().isEmpty()) {
        if (!m_layout.otherSeparators.isEmpty())
            m_other->setChecked(true);
        else
            m_comma->setChecked(true);
    }
    UpdateData(true);
    UpdateOther();
    if (m_other->isChecked()) m_otherEdit->setFocus();
}

// Other without any character separates nothing, so leaving the field empty unticks it. Comma
// steps in if none of the four fixed separators is ticked, and UpdateData then stores the result.
void CConvertDParameters::OnOtherLostFocus() {
    if (!m_otherEdit->text().isEmpty()) return;
    m_other->setChecked(false);
    m_otherEdit->setEnabled(false);
    if (!m_tab->isChecked() && !m_comma->isChecked() && !m_semicolon->isChecked() &&
        !m_space->isChecked())
        m_comma->setChecked(true);
    UpdateData(true);
}

bool CConvertDParameters::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_otherEdit && event->type() == QEvent::FocusOut) OnOtherLostFocus();
    // The event is passed on after the handler has run, so the line edit still does its own focus
    // handling.
    return CConvertPage::eventFilter(watched, event);
}
