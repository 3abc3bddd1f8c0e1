/*
 * Turns the two tree commands into windows: Run asks the view for the frame it already has and
 * raises it, or opens a new one when there is none. Other command ids do nothing.
 */
#include "windows/browser/CBrowserWindows.h"

#include <QWidget>

#include "platform/CommandIds.h"
#include "windows/browser/CGrInfoFrame.h"
#include "windows/browser/CGrReducedFrame.h"
#include "windows/tree/CGrapherView.h"

namespace {
void raise(QWidget* frame) {
    frame->show();
    frame->raise();
    frame->activateWindow();
}
} // namespace

bool CBrowserWindows::Offers(int commandId) const {
    return commandId == Cmd::TreeBrowser || commandId == Cmd::TreeCaption;
}

void CBrowserWindows::Run(int commandId, CGrapherView& view) {
    if (commandId == Cmd::TreeBrowser) {
        if (QWidget* open = view.BrowserFrame())
            raise(open);
        else
            CGrReducedFrame::Open(&view);
    } else if (commandId == Cmd::TreeCaption) {
        if (QWidget* open = view.CaptionFrame())
            raise(open);
        else
            CGrInfoFrame::Open(&view);
    }
}

void InstallBrowserWindows() {
    // Static because Install receives its address, which has to stay valid after this function
    // returns.
    static CBrowserWindows windows;
    CTreeDialogs::Install(&windows);
}
