#pragma once
// Command routing: each target keeps a table of the commands it handles, with an optional
// enable rule; a command no target handles is disabled.
#include <QString>
#include <functional>
#include <map>

class CCmdUI {
public:
    explicit CCmdUI(int id) : m_id(id) {}
    int Id() const { return m_id; }
    void Enable(bool on = true) { m_enabled = on; }
    void SetCheck(int check = 1) { m_check = check; }
    void SetText(const QString& text) { m_text = text; }
    bool Enabled() const { return m_enabled; }
    int Check() const { return m_check; } // -1 when no rule set it
    const QString& Text() const { return m_text; }

private:
    int m_id;
    bool m_enabled = true;
    int m_check = -1;
    QString m_text;
};

class CCmdTarget {
public:
    using Handler = std::function<void()>;
    using UpdateRule = std::function<void(CCmdUI&)>;

    virtual ~CCmdTarget() = default;

    // Executes the command (ui null) or lets its rule update the ui; false when not handled here.
    virtual bool OnCmdMsg(int id, CCmdUI* ui);

protected:
    // Handlers of the same id replace each other; a rule alone enables or disables without a
    // handler.
    void OnCommand(int id, Handler handler, UpdateRule rule = {});
    void OnUpdateCommand(int id, UpdateRule rule);
    void OnCommandRange(int first, int last, std::function<void(int)> handler,
                        UpdateRule rule = {});

private:
    struct Entry {
        Handler handler;
        std::function<void(int)> rangeHandler;
        UpdateRule rule;
    };
    std::map<int, Entry> m_commands;
};
