/*
 * Lists the languages by name, checks the chosen one as the page is left and writes its code to
 * the profile on apply. OnInitDialog fills and presets the combo; OnKillActive turns the shown
 * name into a code through Chosen and keeps it in m_checkedCode once it passes. OnApply works from
 * that field and not from the combo, so OnKillActive has to run first; until it does, an apply
 * writes nothing and succeeds.
 */
#include "dialogs/options/CPreferencesGeneral.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dialogs/options/FontsIds.h"
#include "platform/CLanguageProfile.h"
#include "platform/CProfileSection.h"
#include "platform/CPrompt.h"
#include "platform/CommandIds.h"
#include "platform/DialogHelpers.h"
#include "platform/VorelResources.h"
#include "util/KVFileName.h"
#include "util/KVStrList.h"

using namespace FontsIds;

namespace {
// Called in the base class initializer, so the texts are registered before the page is built and
// before the constructor's body looks up the label.
int Registered() {
    RegisterFontsTexts();
    return LanguagesTemplate;
}
} // namespace

CPreferencesGeneral::CPreferencesGeneral() : CKVPropertyPage(Registered()) {
    m_languages = new QComboBox(this);
    SetControlId(m_languages, LanguageCombo);
    auto* label =
        new QLabel(VorelRes::DialogText(LanguagesTemplate, LanguageLabel, "Language:"), this);
    label->setBuddy(m_languages);
    auto* layout = new QHBoxLayout(this);
    AddPicturePlaceholder(this, layout, 64);
    auto* column = new QVBoxLayout;
    column->addWidget(label);
    column->addWidget(m_languages);
    column->addStretch(1);
    layout->addLayout(column, 1);
}

bool CPreferencesGeneral::OnInitDialog() {
    CKVPropertyPage::OnInitDialog();
    KVStrList names, codes;
    CLanguageProfile::GetLanguages(&names, &codes);
    QStringList shown;
    for (int32_t i = 0; i < names.getCount(); ++i)
        shown << L1(names[i]);
    // Sorting breaks the match between a combo row and its place in the two lists, so Chosen looks
    // the code up by name and not by row.
    shown.sort(Qt::CaseInsensitive); // the combo is sorted
    m_languages->addItems(shown);
    QString current;
    CLanguageProfile::GetLanguageName(&current);
    // With no current name the combo stays on its first row. A name missing from the list gives
    // -1, which clears the choice, and Chosen then returns false.
    if (!current.isEmpty()) m_languages->setCurrentIndex(m_languages->findText(current));
    return true;
}

void CPreferencesGeneral::DoDataExchange(CDataExchange* dx) {
    dx->PrepareCtrl(m_languages);
}

// Leaves both outputs untouched when it returns false. A code such as " de " comes out as "DE".
bool CPreferencesGeneral::Chosen(QString* name, QString* code) const {
    if (m_languages->count() == 0 || m_languages->currentIndex() < 0) return false;
    *name = m_languages->currentText();
    CLanguageProfile::GetLanguageCode(*name, code);
    // Start-up reads the code in upper case; so is it checked and written here.
    *code = code->trimmed().toUpper();
    return true;
}

bool CPreferencesGeneral::OnKillActive() {
    UpdateData(true);
    QString name, code;
    // Cleared first, so a refused or absent choice leaves no earlier code behind for OnApply to
    // write.
    m_checkedCode.clear();
    if (!Chosen(&name, &code)) return CKVPropertyPage::OnKillActive();
    // English is accepted without looking for a library. The plain comparison is enough because
    // Chosen has put the code in upper case.
    if (code != QLatin1String("EN")) {
        // A code that is not a language code (say "../x") has no library path at all.
        const QString path = CLanguageProfile::GetLanguageLibraryPath(code);
        if (path.isEmpty() || !KVFileName(QFile::encodeName(path).constData()).exists()) {
            Prompt::MessageBox(VorelRes::String(NotInstalled).replace(QLatin1String("%s"), name),
                               Prompt::OK);
            return false;
        }
    }
    m_checkedCode = code;
    return CKVPropertyPage::OnKillActive();
}

bool CPreferencesGeneral::OnApply() {
    // The code checked as the page was left.
    const QString code = m_checkedCode;
    if (code.isEmpty()) return true;
    // Both sides are lowered, so a stored "de" and a chosen "DE" count as the same language, with
    // no write and no restart message.
    const bool changed =
        QString::localeAwareCompare(CLanguageProfile::GetLanguage().toLower(), code.toLower()) != 0;
    if (!changed) return true;
    // The restart message is shown only once the choice is kept.
    QString value = code;
    if (!CProfileSection(QStringLiteral("Orevane")).WriteValue(QStringLiteral("Language"), value)) {
        Prompt::MessageBox(VorelRes::String(ProfileNotWritten), Prompt::OK, Prompt::Exclamation);
        return false;
    }
    Prompt::MessageBox(VorelRes::String(MustRestart), Prompt::OK, Prompt::Information);
    return true;
}
