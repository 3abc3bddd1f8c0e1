// What the project model asks of the program while it opens a project: a progress display and
// the questions and messages of the prompt service. The program implements both over its
// dialogs; without them the model runs silently and every question is answered Cancel.
#pragma once

#include "util/cstr.h"

class KVError;

class KVProjectProgress {
public:
    virtual ~KVProjectProgress() = default;
    // A progress display without a Cancel button: the caption and one line of text.
    virtual void Begin(const char* caption, const char* text) = 0;
    virtual void SetPos(int percent) = 0;
    virtual void End() = 0;

    // The engine start-up's progress callback over a display given as user; its answer is
    // not read.
    static int Callback(int percent, void* user);
};

class KVProjectPrompt {
public:
    enum Answer { kOK = 1, kCancel = 2, kYes = 6, kNo = 7 };

    virtual ~KVProjectPrompt() = default;
    // A question with the buttons Yes, No and Cancel and no icon; answers kYes, kNo or kCancel.
    // `fileName`, when given, is a file name the text holds (the file system's bytes).
    virtual int AskYesNoCancel(const char* text, const char* fileName) = 0;
    // The Open dialog: the proposed file name and default extension, the read-only check
    // hidden; the chosen path, empty when none was chosen.
    virtual cstr LocateFile(const char* proposedName, const char* defaultExtension) = 0;
    // Shows the collector's messages and empties it; 1 when a marked message was shown.
    virtual int ReportErrors(KVError& errors) = 0;
};
