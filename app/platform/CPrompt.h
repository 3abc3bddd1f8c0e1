#pragma once
// Every message box and file dialog of the program goes through here, so tests can answer them.
#include <QString>
#include <functional>

class QWidget;

namespace Prompt {
// Buttons and answers keep the values the program's callers compare with.
enum Buttons { OK = 0, OKCancel = 1, YesNoCancel = 3, YesNo = 4 };
enum Icon { NoIcon = 0, Stop = 0x10, Question = 0x20, Exclamation = 0x30, Information = 0x40 };
enum Answer { IdOK = 1, IdCancel = 2, IdYes = 6, IdNo = 7 };

enum class Kind { Message, OpenFile, SaveFile, Print };

struct Request {
    Kind kind = Kind::Message;
    QString text; // message text, or the file dialog's caption
    int buttons = OK;
    int icon = NoIcon;
    unsigned helpId = 0;
    QString filter; // file dialogs: "Name (*.ext);;..."
    QString path;   // file dialogs: start folder or proposed name
};

struct Reply {
    int answer = IdOK; // message boxes
    QString path;      // file dialogs; empty means cancelled
};

using Responder = std::function<Reply(const Request&)>;

// Replaces the interactive dialogs; an empty responder brings them back. Answers the old one.
Responder SetResponder(Responder responder);
// Owner of the dialogs (the main window); null while there is none.
void SetOwner(QWidget* owner);

int MessageBox(const QString& text, int buttons = OK, int icon = NoIcon, unsigned helpId = 0);
int MessageBoxId(unsigned stringId, int buttons = OK, int icon = NoIcon, unsigned helpId = 0);
QString GetOpenFileName(const QString& caption, const QString& filter,
                        const QString& start = QString());
QString GetSaveFileName(const QString& caption, const QString& filter,
                        const QString& proposed = QString());
// Print and print-setup dialogs: answers IdOK or IdCancel; `interactive` runs the real dialog.
int PrintDialog(const QString& caption, const std::function<int()>& interactive);
} // namespace Prompt
