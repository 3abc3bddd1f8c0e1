/*
 * Edits the fonts of several windows, one record per window, directly in the array the caller
 * passed in. OnSelectWindow makes one record current and loads its state into the controls; the
 * style, font, size and effect handlers change that record, mostly through DoDataExchange, then
 * mark the page modified and redraw the sample. CFontNameCombo joins an edit field to a sorted
 * list of families and reports the user's choice with Chosen, while its setters stay silent.
 * OnApply hands the records to the callback, so the array must outlive the page.
 */
#include "dialogs/options/CPreferencesFonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cstring>

#include "dialogs/options/FontsIds.h"
#include "platform/CommandIds.h"
#include "platform/DataExchange.h"
#include "platform/DataText.h"
#include "platform/VorelResources.h"

using namespace FontsIds;

namespace {
// Called in the base class initialiser, so that the texts are registered before CKVPropertyPage
// receives the template id.
int Registered() {
    RegisterFontsTexts();
    return Template;
}
QString Text(int id) {
    return VorelRes::DialogText(Template, id, "");
}
// One string resource holds a whole list, parted by commas. The position of each part matters: it
// is the style number or the record index.
QStringList Items(unsigned id) {
    return VorelRes::String(id).split(QLatin1Char(','));
}

// Suggestions only: the combo is editable, and DoDataExchange accepts what ReadSize accepts.
const char* const kSizes[] = {"8",  "9",  "10", "12", "14", "16", "20", "24",
                              "28", "32", "36", "40", "44", "48", "72"};

// The 20 x 12 TrueType mark: two overlapping T's.
QPixmap TrueTypeGlyph() {
    QPixmap glyph(20, 12);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.fillRect(1, 0, 9, 2, QColor(0x80, 0x80, 0x80));
    p.fillRect(4, 0, 3, 9, QColor(0x80, 0x80, 0x80));
    p.fillRect(8, 3, 9, 2, Qt::black);
    p.fillRect(11, 3, 3, 9, Qt::black);
    return glyph;
}

// Draws a family name with room for the TrueType mark on its left. The room is kept for unmarked
// families too, so that the names line up.
class FontItemDelegate : public QStyledItemDelegate {
public:
    FontItemDelegate(CFontNameCombo* combo) : QStyledItemDelegate(combo), m_combo(combo) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        p->save();
        p->fillRect(option.rect, selected ? pal.highlight() : pal.base());
        p->setPen(selected ? pal.highlightedText().color() : pal.text().color());
        const int unit = option.fontMetrics.averageCharWidth();
        // The mark is 20 pixels wide with a quarter of a character on either side. With an average
        // width of 7, 7 / 4 is 1: the mark starts at 1 and the text at 2 + 20 = 22.
        const int x = option.rect.left() + 2 * (unit / 4) + 20;
        p->drawText(QRect(x, option.rect.top(), option.rect.right() - x, option.rect.height()),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    index.data(Qt::DisplayRole).toString());
        // The row cannot index the families, because the list is sorted; the item carries its own
        // index.
        const int at = index.data(Qt::UserRole).toInt();
        const auto& families = m_combo->Families();
        if (at >= 0 && size_t(at) < families.size() &&
            (families[size_t(at)].type & FontsOptions::kTrueType)) {
            // Made at the first paint and then shared, as a QPixmap cannot be created before the
            // application object exists.
            static const QPixmap glyph = TrueTypeGlyph();
            p->drawPixmap(option.rect.left() + unit / 4,
                          option.rect.top() + (option.rect.height() - glyph.height()) / 2, glyph);
        }
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(Qt::DotLine);
            p->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        p->restore();
    }

private:
    CFontNameCombo* m_combo;
};
} // namespace

CFontNameCombo::CFontNameCombo(QWidget* parent) : QWidget(parent) {
    m_edit = new QLineEdit(this);
    m_list = new QListWidget(this);
    m_list->setItemDelegate(new FontItemDelegate(this));
    m_list->setSortingEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit);
    layout->addWidget(m_list, 1);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        m_edit->setText(item->text());
        emit Chosen(m_list->row(item));
    });
    // Covers moves by keyboard. A row that is current but not selected is no choice yet, and a row
    // whose text is already in the edit is not reported again.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || !m_list->item(row)->isSelected()) return;
        if (m_edit->text() == m_list->item(row)->text()) return;
        m_edit->setText(m_list->item(row)->text());
        emit Chosen(row);
    });
    // textEdited comes from typing, not from setText, so SetText does not end up here. The list is
    // blocked while its row follows the text; otherwise currentRowChanged could report the choice
    // as well. Text that matches no face leaves the list as it is.
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int at = FindFace(text);
        if (at < 0) return;
        const QSignalBlocker block(m_list);
        m_list->setCurrentRow(at);
        emit Chosen(at);
    });
}

// Each item stores its index into m_families, since sorting parts row order from vector order.
// Pointers obtained from Current() do not survive this call.
void CFontNameCombo::SetFamilies(std::vector<FontFamily> families) {
    const QSignalBlocker block(m_list);
    m_families = std::move(families);
    m_list->clear();
    for (size_t i = 0; i < m_families.size(); ++i) {
        auto* item = new QListWidgetItem(DataToQString(m_families[i].face));
        item->setData(Qt::UserRole, int(i));
        m_list->addItem(item);
    }
}

// Returns a list row, not an index into m_families, or -1. Case is ignored, but the whole name
// must match.
int CFontNameCombo::FindFace(const QString& face) const {
    for (int i = 0; i < m_list->count(); ++i)
        if (QString::compare(m_list->item(i)->text(), face, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int CFontNameCombo::CurrentIndex() const {
    const int row = m_list->currentRow();
    return row >= 0 && m_list->item(row)->isSelected() ? row : -1;
}

// Takes a row from FindFace, or a negative value to clear the choice. A row beyond the list is not
// checked for. Signals are blocked, so Chosen is not emitted and the record is not rewritten just
// by showing it. The edit text is left to the caller.
void CFontNameCombo::SetCurrentIndex(int index) {
    const QSignalBlocker block(m_list);
    if (index < 0) {
        m_list->clearSelection();
        m_list->setCurrentRow(-1);
        return;
    }
    m_list->setCurrentRow(index);
    m_list->item(index)->setSelected(true);
    m_list->scrollToItem(m_list->item(index));
}

// The pointer refers into m_families; null means that no row is selected.
const FontFamily* CFontNameCombo::Current() const {
    const int row = CurrentIndex();
    if (row < 0) return nullptr;
    const int at = m_list->item(row)->data(Qt::UserRole).toInt();
    return at >= 0 && size_t(at) < m_families.size() ? &m_families[size_t(at)] : nullptr;
}

QString CFontNameCombo::Text() const {
    return m_edit->text();
}

void CFontNameCombo::SetText(const QString& text) {
    m_edit->setText(text);
}

// Keeps the pointer to the records and does not copy them. The state of the first record is loaded
// only if there is one; with a count of zero the page still builds, and the later methods return
// early.
CPreferencesFonts::CPreferencesFonts(WindowFontRecord* records, int count, FontsApplyCallback apply,
                                     void* user, std::unique_ptr<FontProvider> fonts)
    : CKVPropertyPage(Registered()), m_records(records), m_count(count), m_apply(apply),
      m_user(user), m_provider(fonts ? std::move(fonts) : FontProvider::Desktop()) {
    m_styleNames = Items(StyleNames);
    m_windowNames = Items(WindowNames);
    if (m_count > 0) {
        const WindowFontRecord& r = m_records[0];
        m_effects = r.effects;
        m_styleAllowed = r.style;
        m_sizeAllowed = r.size;
        m_strike = r.font.lfStrikeOut;
        m_underline = r.font.lfUnderline;
        m_face = FontsOptions::FaceName(r.font);
        m_previewFont = KVFontStyle(r.font).toQFont();
    }

    auto* previewGroup = new QGroupBox(Text(PreviewGroup), this);
    m_preview = new QLabel(Text(Preview), previewGroup);
    SetControlId(m_preview, Preview);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setMinimumHeight(48);
    (new QVBoxLayout(previewGroup))->addWidget(m_preview);
    m_size = new QComboBox(this);
    m_size->setEditable(true);
    m_size->setInsertPolicy(QComboBox::NoInsert);
    for (const char* s : kSizes)
        m_size->addItem(QLatin1String(s));
    SetControlId(m_size, SizeCombo);
    m_style = new QComboBox(this);
    SetControlId(m_style, StyleCombo);
    m_font = new CFontNameCombo(this);
    SetControlId(m_font, FontCombo);
    m_strikeBox = new QCheckBox(Text(StrikeCheck), this);
    m_underlineBox = new QCheckBox(Text(UnderlineCheck), this);
    SetControlId(m_strikeBox, StrikeCheck);
    SetControlId(m_underlineBox, UnderlineCheck);
    m_windows = new QComboBox(this);
    SetControlId(m_windows, WindowCombo);
    auto* picture = new QWidget(this);
    SetControlId(picture, Res::PicturePlaceholder);
    picture->setFixedSize(64, 64);

    const auto label = [this](int id, QWidget* buddy) {
        auto* l = new QLabel(Text(id), this);
        l->setBuddy(buddy);
        return l;
    };
    auto* layout = new QGridLayout(this);
    layout->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(label(WindowLabel, m_windows), 0, 1);
    layout->addWidget(m_windows, 1, 1);
    layout->addWidget(label(FontLabel, m_font->Edit()), 2, 1);
    layout->addWidget(label(StyleLabel, m_style), 2, 2);
    layout->addWidget(label(SizeLabel, m_size), 2, 3);
    layout->addWidget(m_font, 3, 1, 3, 1);
    layout->addWidget(m_style, 3, 2);
    layout->addWidget(m_size, 3, 3);
    layout->addWidget(m_strikeBox, 4, 2);
    layout->addWidget(m_underlineBox, 5, 2, Qt::AlignTop);
    layout->addWidget(previewGroup, 6, 1, 1, 3);
    layout->setColumnStretch(1, 2);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(5, 1);

    connect(m_windows, &QComboBox::activated, this, [this] { OnSelectWindow(); });
    connect(m_style, &QComboBox::activated, this, [this](int i) { OnSelectStyle(i); });
    connect(m_font, &CFontNameCombo::Chosen, this, [this](int i) { OnSelectFont(i); });
    connect(m_size, &QComboBox::activated, this, [this] { OnSizeChanged(); });
    connect(m_size->lineEdit(), &QLineEdit::editingFinished, this, [this] { OnSizeChanged(); });
    connect(m_strikeBox, &QCheckBox::clicked, this, [this] { OnEffects(); });
    connect(m_underlineBox, &QCheckBox::clicked, this, [this] { OnEffects(); });
}

CPreferencesFonts::~CPreferencesFonts() = default;

// The families must be in the list before OnSelectWindow, which searches them. That call is made
// by hand because activated is emitted only for the user's own choice.
bool CPreferencesFonts::OnInitDialog() {
    CKVPropertyPage::OnInitDialog();
    {
        const QSignalBlocker block(m_windows);
        m_windows->clear();
        for (int i = 0; i < m_count && i < m_windowNames.size(); ++i)
            m_windows->addItem(m_windowNames[i]);
        m_windows->setCurrentIndex(0);
    }
    m_font->SetFamilies(FontsOptions::Offered(m_provider->Families()));
    OnSelectWindow();
    return true;
}

// Finds the record by the window's name, then loads its permissions and effects before
// RebuildStyles and the fill, which depend on them and on m_current.
void CPreferencesFonts::OnSelectWindow() {
    if (m_count <= 0) return;
    const QString name = m_windows->currentText();
    int at = -1;
    for (int i = 0; i < m_windowNames.size() && i < m_count; ++i)
        if (QString::compare(m_windowNames[i], name, Qt::CaseInsensitive) == 0) {
            at = i;
            break;
        }
    if (at < 0) return;
    m_current = at;
    const WindowFontRecord& r = m_records[m_current];
    m_effects = r.effects;
    m_styleAllowed = r.style;
    m_sizeAllowed = r.size;
    m_strike = r.font.lfStrikeOut;
    m_underline = r.font.lfUnderline;
    m_face = FontsOptions::FaceName(r.font);
    int entry = m_font->FindFace(m_face);
    m_shownInstead.clear();
    if (entry < 0) {
        // A face the desktop lacks is drawn in another: show that one. The record keeps its
        // face until another is chosen.
        const QString used = QFontInfo(KVFontStyle(r.font).toQFont()).family();
        // If the substitute is not in the list either, entry stays -1, m_face keeps the record's
        // own face and the styles are not rebuilt.
        entry = m_font->FindFace(used);
        if (entry >= 0) m_face = m_shownInstead = used;
    }
    m_font->SetCurrentIndex(entry);
    if (entry >= 0) RebuildStyles();
    UpdateData(false);
    // Only showing another window's font changes nothing to apply.
    ShowPreview();
}

// Refills the style combo for the selected family. Where the window does not allow a style, the
// names are still listed but none is selected.
void CPreferencesFonts::RebuildStyles() {
    const QSignalBlocker block(m_style);
    m_style->clear();
    const FontFamily* family = m_font->Current();
    if (!family) return;
    m_first = family->first;
    QStringList offered;
    for (FontsOptions::Style s : FontsOptions::StylesOf(m_first))
        offered << m_styleNames.value(int(s));
    m_style->addItems(offered);
    if (!m_styleAllowed) {
        m_style->setCurrentIndex(-1);
        return;
    }
    KVLogFont& record = m_records[m_current].font;
    int at = FontsOptions::StyleOf(record, offered, m_styleNames);
    // A record whose style the family does not offer takes the first offered one, so that the
    // combo and the record agree.
    if (at < 0) {
        at = 0;
        FontsOptions::ApplyStyle(offered.value(0), m_styleNames, &record);
    }
    m_style->setCurrentIndex(at);
}

void CPreferencesFonts::OnSelectStyle(int index) {
    if (index < 0) return;
    FontsOptions::ApplyStyle(m_style->itemText(index), m_styleNames, &m_records[m_current].font);
    UpdateData(true);
    RefreshPreview();
}

// RebuildStyles reads the newly selected row. The name goes into the edit before UpdateData(true),
// which takes the face from there. Clearing m_shownInstead first makes that save store the face
// even if the user picked the very substitute that was being shown.
void CPreferencesFonts::OnSelectFont(int index) {
    if (index < 0) return;
    RebuildStyles();
    const FontFamily* family = m_font->Current();
    if (!family) return;
    m_font->SetText(DataToQString(family->face));
    m_shownInstead.clear();
    FontsOptions::ApplyFamily(family->first, &m_records[m_current].font);
    UpdateData(true);
    RefreshPreview();
}

// Reached from a picked item and from the end of typing. A size that cannot be read neither marks
// the page modified nor changes the sample.
void CPreferencesFonts::OnSizeChanged() {
    if (UpdateData(true)) RefreshPreview();
}

void CPreferencesFonts::OnEffects() {
    UpdateData(true);
    RefreshPreview();
}

// For changes made by the user; OnSelectWindow calls ShowPreview directly, without the modified
// mark.
void CPreferencesFonts::RefreshPreview() {
    SetModified(true);
    ShowPreview();
}

void CPreferencesFonts::ShowPreview() {
    if (m_count <= 0) return;
    m_previewFont = KVFontStyle(m_records[m_current].font).toQFont();
    m_preview->setFont(m_previewFont);
    m_preview->update();
}

// Works on the current record in both directions. Size, effects and face are held in locals and
// reach the record together at the end of a save.
void CPreferencesFonts::DoDataExchange(CDataExchange* dx) {
    if (m_count <= 0) return;
    KVLogFont& record = m_records[m_current].font;
    int32_t height = record.lfHeight;
    dx->PrepareCtrl(m_size);
    if (!dx->m_bSaveAndValidate) {
        const QString text = FontsOptions::SizeText(height);
        // A size missing from kSizes, say 13, has no item: the index goes to -1 and the text is
        // put in the edit field.
        const int item = m_size->findText(text);
        if (item >= 0) {
            m_size->setCurrentIndex(item);
        } else {
            m_size->setCurrentIndex(-1);
            m_size->setEditText(text);
        }
    } else if (!FontsOptions::ReadSize(m_size->currentText(), &height)) {
        FailWithMessage(
            dx, DxIds::ParseRealRange,
            {IntText(int(FontsOptions::kMinSize)), IntText(int(FontsOptions::kMaxSize))});
    }
    int strike = m_strike, underline = m_underline;
    DDX_Check(dx, m_strikeBox, strike);
    DDX_Check(dx, m_underlineBox, underline);
    QString face = m_face;
    DDX_Text(dx, m_font->Edit(), face);
    DDV_MaxChars(dx, face, FontsOptions::kFaceLength);
    if (dx->m_bSaveAndValidate) {
        // The name is tried on a copy, so a face that cannot be stored does not touch the record.
        KVLogFont changed = record;
        if (!FontsOptions::SetFaceName(face, &changed))
            FailWithMessage(dx, FaceNotStorable, {face});
        m_strike = strike;
        m_underline = underline;
        m_face = face;
        record.lfStrikeOut = uint8_t(strike == 1);
        record.lfUnderline = uint8_t(underline == 1);
        // A substitute that is merely shown must not replace the stored face. If the record names
        // a face the desktop lacks and Arial is shown instead, ticking underline saves the
        // underline but leaves the name; any other text in the edit is stored.
        if (m_shownInstead.isEmpty() || face != m_shownInstead)
            std::memcpy(record.lfFaceName, changed.lfFaceName, sizeof record.lfFaceName);
        record.lfHeight = height;
    }
    m_strikeBox->setEnabled(m_effects != 0);
    m_underlineBox->setEnabled(m_effects != 0);
    m_style->setEnabled(m_styleAllowed != 0);
    m_size->setEnabled(m_sizeAllowed != 0);
}

// Passes only records that have a window name: with 6 records and 4 names the callback gets 4. Its
// nonzero result means success. Without a callback the base class decides.
bool CPreferencesFonts::OnApply() {
    if (!m_apply) return CKVPropertyPage::OnApply();
    return m_apply(m_user, m_records,
                   int(m_windowNames.size() < m_count ? m_windowNames.size() : m_count)) != 0;
}
