/*
 * Supplies parts that dialogs share: context menus, filled lists, combo box and date exchange, the
 * row of standard buttons and a picture area. Menu entries and the Help button lead to the Shell
 * functions, while OK and Cancel go to the dialog's own handlers. Texts from string lists pass
 * through DataToQString, and the exchange functions follow the same direction flag and failure
 * path as those in DataExchange.
 */
#include "platform/DialogHelpers.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <sstream>

#include "platform/CDialog.h"
#include "platform/CShellServices.h"
#include "platform/CommandIds.h"
#include "platform/DataExchange.h"
#include "platform/DataText.h"
#include "platform/VorelResources.h"
#include "util/KVDate.h"
#include "util/KVStrList.h"

void LoadPopupMenu(QMenu& popup, int menuId) {
    popup.clear();
    for (const VorelRes::MenuEntry& e : VorelRes::Menu(menuId)) {
        // This test has to come before the next one, or a popup entry whose command is 0 would be
        // turned into a separator.
        if (e.popup) continue; // context menus are flat
        if (e.separator || e.command == 0) {
            popup.addSeparator();
            continue;
        }
        QAction* a = popup.addAction(e.text.left(99));
        // Copied so that the handler holds the number itself and not a reference to the loop's
        // entry.
        const int id = e.command;
        a->setData(id);
        QObject::connect(a, &QAction::triggered, &popup, [id] { Shell::RouteCommand(id); });
    }
    // Clearing a menu removes its actions but not this connection, so a second load would connect
    // the update again. The handler asks for the actions when the menu opens, and so covers
    // whichever were loaded last.
    if (popup.property("vorelPopupRouted").toBool()) return; // reloading keeps the one update rule
    popup.setProperty("vorelPopupRouted", true);
    QObject::connect(&popup, &QMenu::aboutToShow, &popup, [&popup] {
        for (QAction* a : popup.actions())
            if (!a->isSeparator()) a->setEnabled(Shell::CommandEnabled(a->data().toInt()));
    });
}

void FillComboBox(QComboBox* box, const KVStrList& strings) {
    box->clear();
    for (int32_t i = 0; i < strings.getCount(); ++i)
        box->addItem(DataToQString(strings[i]));
}

void FillListBox(QListWidget* box, const KVStrList& strings) {
    box->clear();
    for (int32_t i = 0; i < strings.getCount(); ++i)
        box->addItem(DataToQString(strings[i]));
}

// Saves the selected item's text, cut to 255 characters, and not what was typed into the edit;
// without a selection it saves an empty text.
void DDX_ComboText(CDataExchange* dx, QComboBox* box, QString& text) {
    if (!box) return;
    dx->PrepareCtrl(box);
    if (dx->m_bSaveAndValidate) {
        const int at = box->currentIndex();
        text = at >= 0 ? box->itemText(at).left(255) : QString();
        return;
    }
    // MatchFixedString ignores case, so "ABC" selects an item "abc". A text not in the list falls
    // back to the first item, while an empty one clears the edit or, in a box without one, leaves
    // the selection alone.
    const int at = text.isEmpty() ? -1 : box->findText(text, Qt::MatchFixedString);
    if (at >= 0)
        box->setCurrentIndex(at);
    else if (!text.isEmpty()) {
        if (box->count() > 0) box->setCurrentIndex(0);
    } else if (box->lineEdit())
        box->lineEdit()->clear();
}

void DDX_ComboText(CDataExchange* dx, int controlId, QString& text) {
    // A control that is no combo box becomes null in the cast, and the exchange is then skipped.
    DDX_ComboText(dx, qobject_cast<QComboBox*>(dx->PrepareCtrl(controlId)), text);
}

// Both limits are allowed dates. On failure they are formatted as dates for the message, and the
// value itself is left unchanged.
void DDV_MinMaxDate(CDataExchange* dx, double& value, double min, double max) {
    if (!dx->m_bSaveAndValidate) return;
    if (value >= min && value <= max) return; // a NaN fails both
    std::ostringstream lo, hi;
    KVFormatOLEDate(lo, min);
    KVFormatOLEDate(hi, max);
    FailWithMessage(dx, Ids::DateRange, {DataToQString(lo.str()), DataToQString(hi.str())});
}

// The buttons belong to the dialog through their box; the returned OK button is for the caller to
// adjust, not to delete.
QPushButton* AddOkCancelHelp(CDialog* dialog, QBoxLayout* layout, int helpTopic) {
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
    SetControlId(ok, 1);
    SetControlId(cancel, 2);
    SetControlId(help, Cmd::Help);
    ok->setDefault(true);
    // Calls the dialog's handler directly, so a dialog that overrides OnOK decides for itself
    // whether to close.
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->OnOK(); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->OnCancel(); });
    QObject::connect(help, &QPushButton::clicked, dialog,
                     [helpTopic] { Shell::ShowHelp(helpTopic); });
    layout->addWidget(buttons);
    return ok;
}

// Makes an empty square of fixed size, owned by the owner widget and kept at the top of the row
// when its neighbours are taller.
QWidget* AddPicturePlaceholder(QWidget* owner, QBoxLayout* row, int size) {
    auto* picture = new QWidget(owner);
    SetControlId(picture, Res::PicturePlaceholder);
    picture->setFixedSize(size, size);
    row->addWidget(picture, 0, Qt::AlignTop);
    return picture;
}
