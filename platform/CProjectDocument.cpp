/*
 * Keeps the installed hooks and window factories in function-local statics, created on first use
 * and shared by the program.
 */
#include "platform/CProjectDocument.h"

CProjectDocument::ImportHooks& CProjectDocument::Hooks() {
    static ImportHooks hooks;
    return hooks;
}

CProjectDocument::RulesDialog& CProjectDocument::RulesDialogHook() {
    static RulesDialog hook;
    return hook;
}

CWindowFactories& CWindowFactories::Registered() {
    static CWindowFactories factories;
    return factories;
}
