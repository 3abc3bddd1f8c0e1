/*
 * Answers the program's prompts in one place: an installed responder gets each request, and
 * without one the Qt dialog for its kind is shown. The public functions fill a Request, pass it to
 * ask() and interpret the Reply, while printing leaves the real dialog to its caller. The
 * responder, the owner widget, the start-folder function and the last folder used are
 * function-local statics, so a change to them holds for the whole program.
 */
#include "platform/CPrompt.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>

#include "platform/CShellServices.h"
#include "platform/CommandIds.h"
#include "platform/VorelResources.h"

namespace {
Prompt::Responder& responder() {
    static Prompt::Responder r;
    return r;
}
QPointer<QWidget>& ownerSet() {
    // The QPointer empties itself when the widget is destroyed, and owner() then falls back to the
    // main window.
    static QPointer<QWidget> w;
    return w;
}
// The owner given to the prompt, else the program's main window.
QWidget* owner() {
    return ownerSet() ? ownerSet().data() : Shell::OwnerWindow();
}

// The folder the last file dialog answered in.
QString& lastFolder() {
    static QString folder;
    return folder;
}
std::function<QString()>& startFolder() {
    static std::function<QString()> folder;
    return folder;
}

QString appTitle() {
    const QString t = VorelRes::String(Ids::AppTitle);
    return t.isEmpty() ? QStringLiteral("Orevane") : t;
}

int interactiveMessage(const Prompt::Request& r) {
    QMessageBox box(owner());
    box.setWindowTitle(appTitle());
    box.setText(QString(r.text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    switch (r.icon) {
    case Prompt::Stop:
        box.setIcon(QMessageBox::Critical);
        break;
    case Prompt::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Prompt::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case Prompt::Information:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    switch (r.buttons) {
    case Prompt::OKCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Prompt::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case Prompt::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Prompt::IdOK;
    case QMessageBox::Yes:
        return Prompt::IdYes;
    case QMessageBox::No:
        return Prompt::IdNo;
    default:
        // A Yes/No box has no Cancel to report, so closing it without a choice counts as No and
        // callers see only the two answers they offered.
        return r.buttons == Prompt::YesNo ? Prompt::IdNo : Prompt::IdCancel;
    }
}

// Fields that a kind does not set keep their defaults. A cancelled file dialog therefore still
// carries IdOK, and its callers must go by the empty path.
Prompt::Reply ask(const Prompt::Request& r) {
    if (responder()) return responder()(r);
    Prompt::Reply reply;
    switch (r.kind) {
    case Prompt::Kind::Message:
        reply.answer = interactiveMessage(r);
        break;
    case Prompt::Kind::OpenFile:
        // The patterns carry their own case rule; the shown names are the callers' texts.
        reply.path = QFileDialog::getOpenFileName(owner(), r.text, r.path, r.filter, nullptr,
                                                  QFileDialog::HideNameFilterDetails);
        break;
    case Prompt::Kind::SaveFile:
        // Replacing a file is asked through the prompt, after the default extension is added.
        reply.path = QFileDialog::getSaveFileName(owner(), r.text, r.path, r.filter, nullptr,
                                                  QFileDialog::HideNameFilterDetails |
                                                      QFileDialog::DontConfirmOverwrite);
        break;
    case Prompt::Kind::Font: {
        bool ok = false;
        reply.font = QFontDialog::getFont(&ok, r.font, owner(), r.text);
        reply.answer = ok ? Prompt::IdOK : Prompt::IdCancel;
        break;
    }
    case Prompt::Kind::Color:
        reply.color = QColorDialog::getColor(r.color, nullptr, r.text);
        // An invalid colour is how Qt reports that the dialog was cancelled.
        reply.answer = reply.color.isValid() ? Prompt::IdOK : Prompt::IdCancel;
        break;
    // PrintDialog deals with its requests itself and does not pass them through here.
    case Prompt::Kind::Print:
        break;
    case Prompt::Kind::OpenDocument:
        reply.answer = QDesktopServices::openUrl(QUrl::fromLocalFile(r.path)) ? Prompt::IdOK
                                                                              : Prompt::IdCancel;
        break;
    }
    return reply;
}

// An empty path stays empty, so a cancelled dialog still reads as cancelled. With the extension
// ".txt", "report" becomes "report.txt", but "report.v2" is kept because "v2" already counts as
// its suffix.
QString withExtension(const QString& path, QString extension) {
    if (extension.startsWith(QLatin1Char('.'))) extension.remove(0, 1);
    if (path.isEmpty() || extension.isEmpty() || !QFileInfo(path).suffix().isEmpty()) return path;
    return path + QLatin1Char('.') + extension;
}

Prompt::Request fileRequest(Prompt::Kind kind, const QString& caption, const QString& filter,
                            const QString& path, const QString& extension) {
    Prompt::Request r;
    r.kind = kind;
    r.text = caption;
    r.filter = filter;
    r.path = path;
    r.defaultExtension = extension;
    // A dialog given no folder opens in the work's folder, not in the process's.
    if (!path.contains(QLatin1Char('/'))) {
        const QString folder = Prompt::StartFolder();
        // A bare proposed name is joined to the folder, so "a.txt" opens as "folder/a.txt". When
        // no folder is known the path goes to the dialog unchanged.
        if (!folder.isEmpty()) r.path = path.isEmpty() ? folder : folder + QLatin1Char('/') + path;
    }
    return r;
}

QString answered(const QString& path) {
    // A cancelled dialog leaves the remembered folder alone. Answers from a responder are
    // remembered just like those of the real dialogs.
    if (!path.isEmpty()) lastFolder() = QFileInfo(path).absolutePath();
    return path;
}

// Letters of a pattern match either case: "*.vrp" becomes "*.[vV][rR][pP]".
QString caseless(const QString& pattern) {
    QString out;
    for (QChar c : pattern) {
        const QChar lower = c.toLower(), upper = c.toUpper();
        // Characters without case, such as '*', '.' and digits, have equal forms and are copied
        // bare.
        if (lower != upper)
            out += QLatin1Char('[') + lower + upper + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

} // namespace

namespace Prompt {

Responder SetResponder(Responder r) {
    // The old responder is handed back so that a caller can restore it afterwards, which lets
    // replacements nest.
    Responder old = std::move(responder());
    responder() = std::move(r);
    return old;
}

void SetOwner(QWidget* w) {
    ownerSet() = w;
}

int MessageBox(const QString& text, int buttons, int icon, unsigned helpId) {
    Request r;
    r.kind = Kind::Message;
    r.text = text;
    r.buttons = buttons;
    r.icon = icon;
    r.helpId = helpId;
    return ask(r).answer;
}

int MessageBoxId(unsigned stringId, int buttons, int icon, unsigned helpId) {
    // Without a help id of its own, the message uses its string id as the help topic.
    return MessageBox(VorelRes::String(stringId), buttons, icon, helpId ? helpId : stringId);
}

void SetStartFolder(std::function<QString()> folder) {
    startFolder() = std::move(folder);
}

QString StartFolder() {
    // The function is asked at each call because its answer may change while the program runs. An
    // empty answer falls back to the last folder, which is itself empty until a file dialog has
    // answered.
    const QString given = startFolder() ? startFolder()() : QString();
    return given.isEmpty() ? lastFolder() : given;
}

QString GetOpenFileName(const QString& caption, const QString& filter, const QString& start,
                        const QString& defaultExtension) {
    const QString path =
        answered(ask(fileRequest(Kind::OpenFile, caption, filter, start, defaultExtension)).path);
    // The typed name is tried first, so an existing file without an extension can still be opened.
    // The extended name is not checked again, and the caller may receive a path that does not
    // exist.
    if (path.isEmpty() || QFileInfo::exists(path)) return path;
    return withExtension(path, defaultExtension);
}

QString GetSaveFileName(const QString& caption, const QString& filter, const QString& proposed,
                        const QString& defaultExtension) {
    // Built once before the loop, so each new round offers the same name and folder, even though
    // answered() has meanwhile updated the last folder.
    const Request r = fileRequest(Kind::SaveFile, caption, filter, proposed, defaultExtension);
    for (;;) {
        // The extension is added before the existence check, so that the check is made on the name
        // the caller will really write: typing "a" with the extension "txt" asks about "a.txt".
        const QString path = withExtension(answered(ask(r).path), defaultExtension);
        if (path.isEmpty() || !QFileInfo::exists(path)) return path;
        const QString question =
            VorelRes::String(Ids::ReplaceExisting).replace(QLatin1String("%1"), path);
        // This question goes to the same responder as the file dialog. A responder must at some
        // point answer Yes, a free name or an empty path, or the loop goes on.
        if (MessageBox(question, YesNo, Exclamation) == IdYes) return path;
    }
}

bool ChooseFont(QFont* font, const QString& caption, int flags) {
    Request r;
    r.kind = Kind::Font;
    r.text = caption;
    r.font = *font;
    r.fontFlags = flags;
    const Reply reply = ask(r);
    if (reply.answer != IdOK) return false;
    *font = reply.font;
    return true;
}

bool ChooseColor(QColor* color, const QString& caption) {
    Request r;
    r.kind = Kind::Color;
    r.text = caption;
    r.color = *color;
    const Reply reply = ask(r);
    // Validity is checked as well because a responder may leave the reply at its default IdOK
    // without setting a colour.
    if (reply.answer != IdOK || !reply.color.isValid()) return false;
    *color = reply.color;
    return true;
}

QString FileFilterToQt(const QString& filter) {
    // The text "Text (*.txt)|*.txt|All Files (*.*)|*.*||" splits into six parts, the last two
    // empty. It comes out as "Text (*.txt) (*.[tT][xX][tT]);;All Files (*.*) (*)".
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are read as pairs of name and patterns; a last name without its patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& name = parts[i];
        if (name.isEmpty()) break; // the "||" that ends the list
        QStringList patterns;
        for (QString p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            // To Qt "*.*" demands a dot, which would hide files without an extension.
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
            if (!p.isEmpty()) patterns << caseless(p);
        }
        // A name whose pattern part is empty lists all files instead of none.
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        out << name + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out.join(QLatin1String(";;"));
}

} // namespace Prompt

bool Prompt::OpenDocument(const QString& path) {
    Request r;
    r.kind = Kind::OpenDocument;
    r.path = path;
    return ask(r).answer == IdOK;
}

int Prompt::PrintDialog(const QString& caption, const std::function<int()>& interactive) {
    // With a responder installed the real dialog is not run. With neither a responder nor a
    // function the answer is IdCancel, so the caller does not go on to print.
    if (responder()) {
        Request r;
        r.kind = Kind::Print;
        r.text = caption;
        return responder()(r).answer;
    }
    return interactive ? interactive() : IdCancel;
}
