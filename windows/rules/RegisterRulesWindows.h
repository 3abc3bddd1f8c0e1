#pragma once
// Installs the report window and the tree window's Discover Rules command (once, at start-up).
void RegisterRulesWindows();
// Removes what RegisterRulesWindows installed (tests).
void UnregisterRulesWindows();
