#pragma once
// The Print Project choices and print font, kept while the project is open, never stored.
#include <string>

struct KVPrintOptions {
    int objects = 1;
    int buildingOptions = 1;
    int setups = 0; // 0 the current one, 1 the selected one, 2 all
    int recordSets = 1;
    int trees = 1;
    int results = 1;
    int pictures = 1;
    int records = 0;
    int recordsChoice = 0; // 0 selected set, 1 all
    int reserved = 0;
    std::string fontFace = "Arial";
    int fontSize = 12;
};
