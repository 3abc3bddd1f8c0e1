/*
 * Keeps handlers and update rules by command id; OnCmdMsg updates the command's state when given a
 * ui and runs it otherwise, returning false if nothing applies.
 */
#include "platform/CCmdTarget.h"

bool CCmdTarget::OnCmdMsg(int id, CCmdUI* ui) {
    auto it = m_commands.find(id);
    if (it == m_commands.end()) return false;
    Entry& e = it->second;
    if (ui) {
        if (!e.handler && !e.rangeHandler && !e.rule) return false;
        if (e.rule)
            e.rule(*ui);
        else
            ui->Enable(true);
        return true;
    }
    // A handler set for the single id wins over one set for a range.
    if (e.handler) {
        e.handler();
        return true;
    }
    if (e.rangeHandler) {
        e.rangeHandler(id);
        return true;
    }
    return false;
}

void CCmdTarget::OnCommand(int id, Handler handler, UpdateRule rule) {
    Entry& e = m_commands[id];
    e.handler = std::move(handler);
    // An empty rule keeps the one set earlier.
    if (rule) e.rule = std::move(rule);
}

void CCmdTarget::OnUpdateCommand(int id, UpdateRule rule) {
    m_commands[id].rule = std::move(rule);
}

void CCmdTarget::OnCommandRange(int first, int last, std::function<void(int)> handler,
                                UpdateRule rule) {
    for (int id = first; id <= last; ++id) {
        Entry& e = m_commands[id];
        // Copied, not moved, since each id up to and including last needs it.
        e.rangeHandler = handler;
        if (rule) e.rule = rule;
    }
}
