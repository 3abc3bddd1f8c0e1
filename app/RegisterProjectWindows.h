#pragma once
// Gives the document the factories of the objects and records windows.
void RegisterProjectWindows();
