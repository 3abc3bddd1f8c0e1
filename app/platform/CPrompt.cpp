/*
 * Sends each dialog request either to an installed responder or to the real Qt dialog. The public
 * functions pack their arguments into a Request and pass it to ask, which makes that choice.
 * PrintDialog makes the choice itself, because its real dialog comes from the caller as a
 * function. The responder and the owner window are shared by all calls and can be changed at any
 * time.
 */
#include "app/platform/CPrompt.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

#include "app/platform/CommandIds.h"
#include "app/platform/VorelResources.h"

namespace {
Prompt::Responder& responder() {
    static Prompt::Responder r;
    return r;
}
QPointer<QWidget>& owner() {
    // A QPointer turns null when the widget is destroyed, so later dialogs open without a parent
    // and never use a dangling pointer.
    static QPointer<QWidget> w;
    return w;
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
    // Any other button code gives a box with OK alone.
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
        // Any result not listed above counts as a refusal. A YesNo box has no Cancel, so its
        // caller gets IdNo and not an answer that was never offered.
        return r.buttons == Prompt::YesNo ? Prompt::IdNo : Prompt::IdCancel;
    }
}

Prompt::Reply ask(const Prompt::Request& r) {
    // An empty std::function tests false, which is how clearing the responder brings the real
    // dialogs back.
    if (responder()) return responder()(r);
    Prompt::Reply reply;
    switch (r.kind) {
    case Prompt::Kind::Message:
        reply.answer = interactiveMessage(r);
        break;
    case Prompt::Kind::OpenFile:
        reply.path = QFileDialog::getOpenFileName(owner(), r.text, r.path, r.filter);
        break;
    case Prompt::Kind::SaveFile:
        reply.path = QFileDialog::getSaveFileName(owner(), r.text, r.path, r.filter);
        break;
    // PrintDialog does not come through here; the case only completes the switch.
    case Prompt::Kind::Print:
        break;
    }
    return reply;
}
QString askPath(Prompt::Kind kind, const QString& caption, const QString& filter,
                const QString& path) {
    Prompt::Request r;
    r.kind = kind;
    r.text = caption;
    r.filter = filter;
    r.path = path;
    return ask(r).path;
}

} // namespace

namespace Prompt {

// The caller gets the previous responder back and can restore it with a second call.
Responder SetResponder(Responder r) {
    Responder old = std::move(responder());
    responder() = std::move(r);
    return old;
}

void SetOwner(QWidget* w) {
    owner() = w;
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
    // Without a help id of its own the message uses its string id: string 700 with helpId 0 asks
    // with help id 700.
    return MessageBox(VorelRes::String(stringId), buttons, icon, helpId ? helpId : stringId);
}

QString GetOpenFileName(const QString& caption, const QString& filter, const QString& start) {
    return askPath(Prompt::Kind::OpenFile, caption, filter, start);
}

QString GetSaveFileName(const QString& caption, const QString& filter, const QString& proposed) {
    return askPath(Prompt::Kind::SaveFile, caption, filter, proposed);
}

} // namespace Prompt

// The responder is asked first, so the real dialog does not run while one is installed. Without a
// responder and without a function to run, the answer is IdCancel.
int Prompt::PrintDialog(const QString& caption, const std::function<int()>& interactive) {
    if (responder()) {
        Request r;
        r.kind = Kind::Print;
        r.text = caption;
        return responder()(r).answer;
    }
    return interactive ? interactive() : IdCancel;
}
