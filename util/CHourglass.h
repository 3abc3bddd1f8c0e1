// Scoped wait cursor. The program installs hooks that show and restore the cursor (and capture
// the mouse for a window); without them, as in headless use, only the nesting is counted.
#pragma once

class CHourglass {
public:
    using Hook = void (*)(void* window);
    // begin shows the wait cursor over whatever is shown (and captures for a window);
    // end restores what was shown before (and releases the capture).
    static void setHooks(Hook begin, Hook end);

    explicit CHourglass(void* window = nullptr);
    ~CHourglass();
    CHourglass(const CHourglass&) = delete; // a copy would restore the cursor twice
    CHourglass& operator=(const CHourglass&) = delete;

    static int depth(); // wait cursors alive now

private:
    void* m_window;
    Hook m_end; // the hook that matches the begin that ran
};
