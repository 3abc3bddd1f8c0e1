#pragma once
#include <QFont>
#include <QStringList>
#include <memory>
#include <vector>

#include "dialogs/options/FontsOptions.h"
#include "platform/CKVPropertyPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

// The font-name combo: an edit field over a list of families that is always shown, sorted;
// TrueType families carry a glyph before their name.
class CFontNameCombo : public QWidget {
    Q_OBJECT
public:
    explicit CFontNameCombo(QWidget* parent = nullptr);
    void SetFamilies(std::vector<FontFamily> families);
    const std::vector<FontFamily>& Families() const { return m_families; }
    // The list position whose face equals the text ignoring case, or -1.
    int FindFace(const QString& face) const;
    int CurrentIndex() const;
    void SetCurrentIndex(int index);
    const FontFamily* Current() const;
    QString Text() const;
    void SetText(const QString& text);
    QLineEdit* Edit() const { return m_edit; }
    QListWidget* List() const { return m_list; }

signals:
    void Chosen(int index);

private:
    QLineEdit* m_edit;
    QListWidget* m_list;
    std::vector<FontFamily> m_families; // item data: index here
};

// "Fonts": the font of each kind of window of the project.
class CPreferencesFonts : public CKVPropertyPage {
    Q_OBJECT
public:
    CPreferencesFonts(WindowFontRecord* records, int count, FontsApplyCallback apply, void* user,
                      std::unique_ptr<FontProvider> fonts = nullptr);
    ~CPreferencesFonts() override;

    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    bool OnApply() override;

    void OnSelectWindow();
    void OnSelectStyle(int index);
    void OnSelectFont(int index);
    void OnSizeChanged();
    void OnEffects();
    const WindowFontRecord& Current() const { return m_records[m_current]; }
    const QFont& PreviewFont() const { return m_previewFont; }

private:
    void RebuildStyles();
    void RefreshPreview();
    void ShowPreview();

    QLabel* m_preview;
    QComboBox* m_size;
    QComboBox* m_style;
    CFontNameCombo* m_font;
    QCheckBox* m_strikeBox;
    QCheckBox* m_underlineBox;
    QComboBox* m_windows;
    int m_strike = 0;
    int m_underline = 0;
    QString m_face;
    QString m_shownInstead; // the face shown for a stored one the desktop lacks
    int m_current = 0;
    WindowFontRecord* m_records;
    int m_count;
    FontsApplyCallback m_apply;
    void* m_user;
    KVLogFont m_first; // the first font of the current family
    QFont m_previewFont;
    QStringList m_styleNames;
    QStringList m_windowNames;
    int32_t m_effects = 1, m_styleAllowed = 1, m_sizeAllowed = 1;
    std::unique_ptr<FontProvider> m_provider;
};
