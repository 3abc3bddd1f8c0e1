#pragma once
// Answers the program's message boxes and file dialogs in tests and records what was asked.
#include <QString>
#include <deque>
#include <ostream>
#include <vector>

#include "platform/CPrompt.h"

struct PromptLog {
    std::vector<Prompt::Request> requests;
    std::deque<Prompt::Reply> replies; // answered in order; OK (or no file) when empty
    Prompt::Responder old;
    PromptLog() {
        old = Prompt::SetResponder([this](const Prompt::Request& r) {
            requests.push_back(r);
            if (replies.empty()) return Prompt::Reply{};
            Prompt::Reply next = replies.front();
            replies.pop_front();
            return next;
        });
    }
    ~PromptLog() { Prompt::SetResponder(old); }
    QStringList texts() const {
        QStringList t;
        for (const auto& r : requests)
            t << r.text;
        return t;
    }
};

// A reply to a message box (answer) or a file dialog (path).
inline Prompt::Reply reply(int answer, const QString& path = QString()) {
    Prompt::Reply r;
    r.answer = answer;
    r.path = path;
    return r;
}

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
