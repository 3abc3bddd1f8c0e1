#pragma once
#include <QString>

class CDataExchange;
class CDialog;
class KVStrList;
class QBoxLayout;
class QPushButton;
class QComboBox;
class QListWidget;
class QMenu;
class QWidget;

// Rebuilds the popup from a flat menu resource (a language library's menu wins): separators
// keep their places, every other item becomes a command (texts cut at 99 characters). Chosen
// items go through the command routing.
void LoadPopupMenu(QMenu& popup, int menuId);
void FillComboBox(QComboBox* box, const KVStrList& strings);
void FillListBox(QListWidget* box, const KVStrList& strings);
// Saving: the selected item's text (empty when none). Loading: the first item equal to the
// text ignoring case; else item 0 for a non-empty text; an empty text clears the edit field.
void DDX_ComboText(CDataExchange* dx, QComboBox* box, QString& text);
void DDX_ComboText(CDataExchange* dx, int controlId, QString& text);
// Saving fails, with string 229, unless min <= value <= max (dates as OLE dates).
void DDV_MinMaxDate(CDataExchange* dx, double& value, double min, double max);
// OK (the default, id 1), Cancel (id 2) and Help (the help command, showing the topic) in a
// row at the end of the layout, wired to the dialog; answers the OK button.
QPushButton* AddOkCancelHelp(CDialog* dialog, QBoxLayout* layout, int helpTopic);
// The square where a picture dialog or page draws its picture (control PicturePlaceholder),
// added at the top of the row.
QWidget* AddPicturePlaceholder(QWidget* owner, QBoxLayout* row, int size);
