#pragma once
// When each page of the import wizard lets itself be shown and which wizard buttons it offers:
// one table the pages consult, so the road through the wizard can be read (and tested) whole.
#include "import/CImportSettings.h"

enum class ImportPage { Type, File, Odbc, Table, Delimited, Fixed, Objects, Output, Project };
inline constexpr int kImportPageCount = 9;

struct ImportPageState {
    EImportType kind = kImportText;
    int flags = 0;           // the source entry's flags
    bool ds = false;         // the start-up switch "DS"
    bool firstPage = false;  // the page is the sheet's first
    bool rowSelected = true; // type page: a source kind is selected
};

// False: the page passes over itself (the table page also opens a lone table itself).
bool ImportPageShown(ImportPage page, const ImportPageState& state);
// The buttons the page sets when shown (CPropertySheet::WizardButton flags), or -1 when it
// keeps those the page before left.
int ImportPageButtons(ImportPage page, const ImportPageState& state);
