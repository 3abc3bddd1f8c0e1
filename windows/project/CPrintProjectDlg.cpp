/*
 * Lets the user choose which parts of a project to print or preview, and in which font. The
 * constructor copies the options into members and builds the controls; DoDataExchange moves values
 * between the two and then adjusts which controls are enabled. The choices go back to the caller's
 * options in OnOK alone. The font is the exception: OnFonts stores it in the options at once,
 * whether or not the dialog is accepted later.
 */
#include "windows/project/CPrintProjectDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "platform/CPrompt.h"
#include "platform/DataExchange.h"
#include "platform/DataText.h"
#include "platform/VorelResources.h"
#include "windows/project/KVPrintOptions.h"
#include "windows/project/ProjectTexts.h"

namespace {
constexpr int kTemplate = 180;
constexpr unsigned kPicture = 243;

template <class T> T* control(QWidget* parent, int id, const QString& text) {
    auto* w = new T(text, parent);
    // The id is how FindControl and the data exchange find the control later.
    SetControlId(w, id);
    return w;
}
} // namespace

CPrintProjectDlg::CPrintProjectDlg(KVPrintOptions* options, int preview, int selectedSetupAllowed,
                                   QWidget* parent)
    : CPictureDialog(kTemplate, parent, kPicture), m_options(options), m_preview(preview),
      m_selectedAllowed(selectedSetupAllowed) {
    RegisterProjectTexts();
    setWindowTitle(QStringLiteral("Print Project"));
    // Working copies: the controls are exchanged with these members, so the caller's options stay
    // unchanged until OnOK.
    m_objects = options->objects;
    m_recordSets = options->recordSets;
    m_trees = options->trees;
    m_results = options->results;
    m_pictures = options->pictures;
    m_records = options->records;
    // Building options are always printed, of the current setup, and records never listed.
    m_buildingOptions = 1;
    m_setups = 0;
    m_recordsChoice = 0;

    auto* grid = new QGridLayout(this);
    auto* prompt = new QLabel(this);
    SetControlId(prompt, Prompt);
    grid->addWidget(prompt, 0, 0, 1, 2);
    grid->addWidget(control<QCheckBox>(this, Objects, QStringLiteral("List of &objects")), 1, 0);
    grid->addWidget(control<QCheckBox>(this, Trees, QStringLiteral("List of &trees")), 2, 0);
    auto* sets = control<QCheckBox>(this, RecordSets, QStringLiteral("List of records sets"));
    grid->addWidget(sets, 3, 0);
    grid->addWidget(control<QCheckBox>(this, Results, QStringLiteral("List of &results")), 4, 0);
    grid->addWidget(control<QCheckBox>(this, Pictures, QStringLiteral("List of &pictures")), 5, 0);
    auto* building = control<QCheckBox>(this, BuildingOptions, QStringLiteral("&Building options"));
    grid->addWidget(building, 1, 1);
    // Radio buttons with the same parent exclude each other in Qt. The two button groups keep the
    // setup choice and the record choice independent.
    auto* setups = new QButtonGroup(this);
    int row = 2;
    for (auto [id, text] : {std::pair{int(Current), "&Current"},
                            std::pair{int(Selected), "S&elected"}, std::pair{int(All), "&All"}}) {
        auto* radio = control<QRadioButton>(this, id, QString::fromLatin1(text));
        setups->addButton(radio);
        grid->addWidget(radio, row++, 1);
    }
    auto* records = control<QCheckBox>(this, Records, QStringLiteral("Print records"));
    grid->addWidget(records, 5, 1);
    auto* recordGroup = new QButtonGroup(this);
    auto* selectedSet = control<QRadioButton>(this, SelectedSet, QStringLiteral("Selected set"));
    auto* allRecords = control<QRadioButton>(this, AllRecords, QStringLiteral("All"));
    recordGroup->addButton(selectedSet);
    recordGroup->addButton(allRecords);
    grid->addWidget(selectedSet, 6, 1);
    grid->addWidget(allRecords, 7, 1);
    // These are hidden rather than left out because DoDataExchange still exchanges values with
    // them by id.
    for (QWidget* hidden :
         {static_cast<QWidget*>(sets), static_cast<QWidget*>(records),
          static_cast<QWidget*>(selectedSet), static_cast<QWidget*>(allRecords)}) {
        hidden->hide();
        hidden->setEnabled(false);
    }
    auto* fonts = control<QPushButton>(this, Fonts, QStringLiteral("&Fonts..."));
    grid->addWidget(fonts, 8, 0);
    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    grid->addWidget(buttons, 9, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { OnCancel(); });
    connect(fonts, &QPushButton::clicked, this, [this] { OnFonts(); });
    // Reading the controls back ends in Enable, so the radio buttons that depend on this box
    // follow the click at once.
    connect(building, &QCheckBox::clicked, this, [this] { UpdateData(true); });
    connect(records, &QCheckBox::clicked, this, [this] { UpdateData(true); });
}

bool CPrintProjectDlg::OnInitDialog() {
    CPictureDialog::OnInitDialog();
    // The constructor leaves the label empty; its text depends on whether this is a preview or a
    // print.
    if (auto* prompt = qobject_cast<QLabel*>(FindControl(this, Prompt)))
        prompt->setText(
            VorelRes::String(m_preview ? ProjectIds::PreviewSelect : ProjectIds::PrintSelect));
    return true;
}

void CPrintProjectDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Check(dx, Objects, m_objects);
    DDX_Check(dx, Trees, m_trees);
    DDX_Check(dx, RecordSets, m_recordSets);
    DDX_Check(dx, Results, m_results);
    DDX_Check(dx, Pictures, m_pictures);
    DDX_Check(dx, BuildingOptions, m_buildingOptions);
    // The value is a position counted from zero among the radio buttons that start at the given
    // id, so 0 is Current.
    DDX_Radio(dx, Current, m_setups);
    DDX_Check(dx, Records, m_records);
    DDX_Radio(dx, SelectedSet, m_recordsChoice);
    // Comes last because it decides from the members just exchanged.
    Enable();
}

void CPrintProjectDlg::Enable() {
    // The setup buttons are hidden on every exchange, although their enabled state is still kept
    // up below.
    for (int id : {int(Current), int(Selected), int(All)})
        if (QWidget* w = FindControl(this, id)) w->hide();
    if (QWidget* w = FindControl(this, SelectedSet)) w->setEnabled(m_records != 0);
    if (QWidget* w = FindControl(this, AllRecords)) w->setEnabled(m_records != 0);
    for (int id : {int(Current), int(All)})
        if (QWidget* w = FindControl(this, id)) w->setEnabled(m_buildingOptions != 0);
    // Selected needs a second condition: with building options on and m_selectedAllowed 0, Current
    // and All are enabled but Selected is not.
    if (QWidget* w = FindControl(this, Selected))
        w->setEnabled(m_buildingOptions != 0 && m_selectedAllowed != 0);
}

void CPrintProjectDlg::OnOK() {
    // If the exchange fails, the dialog stays open and the options are not touched.
    if (!UpdateData(true)) return;
    m_options->objects = m_objects;
    m_options->buildingOptions = m_buildingOptions;
    m_options->setups = m_setups;
    m_options->recordSets = m_recordSets;
    m_options->trees = m_trees;
    m_options->results = m_results;
    m_options->pictures = m_pictures;
    m_options->records = m_records;
    m_options->recordsChoice = m_recordsChoice;
    // Ends the dialog only after all choices are stored, so the caller finds them complete when it
    // sees the result 1.
    EndDialog(1);
}

void CPrintProjectDlg::OnFonts() {
    QFont font(DataToQString(m_options->fontFace));
    // A stored size of 0 or less opens the font choice at 12 points.
    font.setPointSize(m_options->fontSize > 0 ? m_options->fontSize : 12);
    // Screen, printer and scalable fonts only.
    if (!Prompt::ChooseFont(&font, QString(), 0x20003)) return;
    std::string face;
    // Leaves before the size is stored too, so the old face and size stay together.
    if (!QStringToData(font.family(), &face)) return; // a face the data cannot name stays out
    m_options->fontFace = face;
    // Qt reports a point size of -1 for a font sized in pixels; the previous size is kept then.
    m_options->fontSize = font.pointSize() > 0 ? font.pointSize() : m_options->fontSize;
}
