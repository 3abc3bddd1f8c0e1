#pragma once
// Gives the document its picture windows and the tree windows their Visualize command.
void RegisterChartWindows();
