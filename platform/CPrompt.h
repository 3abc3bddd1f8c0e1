#pragma once
// Every message box and file dialog of the program goes through here, so tests can answer them.
#include <QColor>
#include <QFont>
#include <QString>
#include <functional>

class QWidget;

namespace Prompt {
// Buttons and answers keep the values the program's callers compare with.
enum Buttons { OK = 0, OKCancel = 1, YesNoCancel = 3, YesNo = 4 };
enum Icon { NoIcon = 0, Stop = 0x10, Question = 0x20, Exclamation = 0x30, Information = 0x40 };
enum Answer { IdOK = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };

enum class Kind { Message, OpenFile, SaveFile, Print, Font, Color, OpenDocument };

struct Request {
    Kind kind = Kind::Message;
    QString text; // message text, or the file dialog's caption
    int buttons = OK;
    int icon = NoIcon;
    unsigned helpId = 0;
    QString filter;           // file dialogs: "Name (*.ext);;..." (see FileFilterToQt)
    QString path;             // file dialogs: start folder or proposed name
    QString defaultExtension; // file dialogs: added to a name typed without one
    QFont font;               // font dialog: the font it opens on
    int fontFlags = 0;        // font dialog: the caller's choice of fonts listed
    QColor color;             // colour dialog: the colour it opens on
};

struct Reply {
    int answer = IdOK; // message boxes; IdOK or IdCancel for the font and colour dialogs
    QString path;      // file dialogs; empty means cancelled
    QFont font;        // the font chosen
    QColor color;      // the colour chosen
};

using Responder = std::function<Reply(const Request&)>;

// Replaces the interactive dialogs; an empty responder brings them back. Answers the old one.
Responder SetResponder(Responder responder);
// Owner of the dialogs (the main window); null while there is none.
void SetOwner(QWidget* owner);

int MessageBox(const QString& text, int buttons = OK, int icon = NoIcon, unsigned helpId = 0);
int MessageBoxId(unsigned stringId, int buttons = OK, int icon = NoIcon, unsigned helpId = 0);
// Where file dialogs open when their caller names no folder: the folder the function answers
// (the project's), else the one the last file dialog answered in (the data's).
void SetStartFolder(std::function<QString()> folder);
QString StartFolder();
// A name typed without an extension that does not exist is taken with the default one.
QString GetOpenFileName(const QString& caption, const QString& filter,
                        const QString& start = QString(),
                        const QString& defaultExtension = QString());
// A name typed without an extension gets the default one (a leading '.' is allowed). Saving to
// a file that exists asks "... already exists." first; No asks for another name.
QString GetSaveFileName(const QString& caption, const QString& filter,
                        const QString& proposed = QString(),
                        const QString& defaultExtension = QString());
// Font and colour dialogs: false when cancelled, the value then unchanged.
bool ChooseFont(QFont* font, const QString& caption = QString(), int flags = 0);
bool ChooseColor(QColor* color, const QString& caption = QString());
// A filter of the platform's form, "Text (*.txt)|*.txt|All Files (*.*)|*.*||", in Qt's form:
// each pattern case-insensitive, "*.*" as "*", the shown name kept as written.
QString FileFilterToQt(const QString& filter);
// Shows a file with the desktop's viewer (the help file in the browser); false when it cannot.
bool OpenDocument(const QString& path);
// Print and print-setup dialogs: answers IdOK or IdCancel; `interactive` runs the real dialog.
int PrintDialog(const QString& caption, const std::function<int()>& interactive);
} // namespace Prompt
