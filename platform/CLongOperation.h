#pragma once
// Marks a long operation on the user-interface thread. While one runs, events are still pumped
// so windows repaint, but commands and window closes are refused: nothing may re-enter.
class CLongOperation {
public:
    CLongOperation();
    ~CLongOperation();
    CLongOperation(const CLongOperation&) = delete;
    CLongOperation& operator=(const CLongOperation&) = delete;

    static bool Running();
    static void Begin();
    static void End();
};
