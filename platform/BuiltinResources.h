#pragma once
// Registers the shell's built-in English texts (once; start-up and tests call it).
void RegisterShellResources();
