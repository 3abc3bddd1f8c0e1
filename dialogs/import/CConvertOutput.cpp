/*
 * These pages settle what is analysed and where the project is stored. The output page offers the
 * included objects and passes the chosen name to the importer as its concept; the project page
 * suggests or takes a file name and hands it to ImportChecks on finish. UpdateData moves values
 * between widgets and members through DoDataExchange, so the handlers read the widgets before
 * using a member and write them after changing one.
 */
#include "dialogs/import/CConvertOutput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/import/CImportWizard.h"
#include "dialogs/import/ImportChecks.h"
#include "dialogs/import/ImportIds.h"
#include "import/KVDBImport.h"
#include "platform/CPrompt.h"
#include "platform/DataExchange.h"
#include "platform/DataText.h"
#include "platform/DialogHelpers.h"
#include "platform/ErrorReport.h"
#include "platform/VorelFlags.h"
#include "platform/VorelResources.h"

namespace {
// Turns the displayed name back into data text, the reverse of the DataToQString call that filled
// the combo box.
void setConcept(KVDBImport* importer, const QString& name) {
    std::string text;
    QStringToData(name, &text);
    importer->setConcept(text.c_str());
}
} // namespace

CConvertOutput::CConvertOutput() : CConvertPage(ImportIds::OutputPage) {
    setWindowTitle(tr("New Project Wizard"));
    AddText(QStringLiteral("*Specify the Output Object"));
    AddText(QStringLiteral("+Specify the output object to analyse:"));
    m_combo = new QComboBox;
    AddControl(m_combo, ImportIds::OutputCombo);
    m_buildBox = new QCheckBox(tr("B&uild a data mining model automatically"));
    AddControl(m_buildBox, ImportIds::BuildAutomatically);
    Grid()->setRowStretch(Grid()->rowCount(), 1);
}

void CConvertOutput::DoDataExchange(CDataExchange* dx) {
    DDX_ComboText(dx, m_combo, m_objectName);
    DDX_Check(dx, m_buildBox, m_build);
}

bool CConvertOutput::OnSetActive() {
    if (!TakeImporter()) return false;
    SetButtons(ImportPage::Output);
    // The list is rebuilt only on the way forward, when the included objects may have changed;
    // going back keeps the entries.
    if (Forward()) {
        m_combo->clear();
        // The index is checked against getIncludeCount before isIncluded is asked. With 5
        // attributes, an include count of 4, object 1 excluded and object 3 as the frequency, only
        // objects 0 and 2 are listed.
        for (int32_t i = 0; i < m_importer->getAttCount(); ++i)
            if (i < m_importer->getIncludeCount() && m_importer->isIncluded(i) &&
                i != m_importer->getFrequency())
                m_combo->addItem(DataToQString(m_importer->getAttName(i)));
    }
    const bool shown = CConvertPage::OnSetActive();
    // The last object listed is the default: with 4 entries, index 3. The member is set as well,
    // because no UpdateData follows here to bring it in step with the combo box.
    if (Forward() && m_combo->count() > 0) {
        m_combo->setCurrentIndex(m_combo->count() - 1);
        m_objectName = m_combo->currentText();
    }
    return shown;
}

bool CConvertOutput::OnKillActive() {
    if (Forward()) {
        if (!UpdateData(true)) return false;
        setConcept(m_importer, m_objectName);
    }
    return CConvertPage::OnKillActive();
}

// Sets the concept itself, so finishing does not depend on OnKillActive having run. The concept is
// in place before the data file is named, and a failure there stops the finish.
bool CConvertOutput::OnWizardFinish() {
    if (!UpdateData(true)) return false;
    setConcept(m_importer, m_objectName);
    return ImportChecks::NameDataFileOnFinish(m_importer) && CConvertPage::OnWizardFinish();
}

CConvertProject::CConvertProject() : CConvertPage(ImportIds::ProjectPage) {
    setWindowTitle(tr("New Project Wizard"));
    AddText(QStringLiteral("*Specify a Project"));
    AddText(QStringLiteral("+Specify the name of the project:"));
    m_edit = new QLineEdit;
    AddControl(m_edit, ImportIds::ProjectName);
    auto* browse = new QPushButton(tr("B&rowse..."));
    browse->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    AddControl(browse, ImportIds::ProjectBrowse);
    Grid()->setRowStretch(Grid()->rowCount(), 1);
    connect(browse, &QPushButton::clicked, this, &CConvertProject::OnBrowse);
}

void CConvertProject::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, m_edit, m_projectName);
}

bool CConvertProject::OnSetActive() {
    if (!TakeImporter()) return false;
    const QString source = QFile::decodeName(m_importer->getOldDatabasePath());
    // A name is suggested only while none is held, so an earlier choice survives a return to the
    // page. A source such as sales.csv qualifies; one called sales has no suffix and gives no
    // suggestion.
    if (m_projectName.isEmpty() && !QFileInfo(source).suffix().isEmpty()) {
        m_projectName = ImportChecks::WithExtension(source, "vrp");
        m_shownName = m_projectName;
        m_nameNotBrowsed = 1;
    }
    // Comes before the test that may refuse the page, so the field holds the suggested name even
    // if the page is not shown. A later UpdateData(true) takes the name from that field.
    UpdateData(false);
    SetButtons(ImportPage::Project);
    if (!ImportPageShown(ImportPage::Project, State())) return false;
    return CConvertPage::OnSetActive();
}

void CConvertProject::OnBrowse() {
    // Saves what was typed first, so a cancelled dialog leaves it both in the member and in the
    // field.
    UpdateData(true);
    const QString filter = VorelRes::String(ImportIds::ProjectFilter);
    if (filter.isEmpty()) return;
    const QString path = Prompt::GetSaveFileName(windowTitle(), Prompt::FileFilterToQt(filter),
                                                 QString(), QStringLiteral(".vrp"));
    if (path.isEmpty()) return;
    m_projectName = m_shownName = path;
    UpdateData(false);
    m_nameNotBrowsed = 0;
}

bool CConvertProject::OnKillActive() {
    if (!UpdateData(true)) return false;
    return CConvertPage::OnKillActive();
}

bool CConvertProject::OnWizardFinish() {
    if (!UpdateData(true) || !TakeImporter()) return false;
    // Carries the name now in the field, the name the page last put there and whether it came from
    // somewhere other than the file dialog, so that a typed change can be told from an untouched
    // suggestion.
    ImportChecks::ProjectChoice choice{m_projectName, m_shownName, m_nameNotBrowsed != 0};
    QString restore;
    if (!ImportChecks::FinishProject(m_importer, choice, &restore)) {
        if (!restore.isNull()) m_projectName = restore;
        return false;
    }
    return CConvertPage::OnWizardFinish();
}
