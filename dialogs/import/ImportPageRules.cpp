/*
 * Decides from a small snapshot of the wizard's state whether a page appears and which buttons it
 * offers. Neither switch has a default branch, so a page value outside the enum ends at the
 * closing false or -1.
 */
#include "dialogs/import/ImportPageRules.h"

#include "platform/CPropertySheet.h"

namespace {
constexpr int kBack = CPropertySheet::Back, kNext = CPropertySheet::Next,
              kFinish = CPropertySheet::Finish;
bool isText(EImportType kind) {
    return kind == kImportText || kind == kImportFixedText;
}
} // namespace

bool ImportPageShown(ImportPage page, const ImportPageState& s) {
    switch (page) {
    case ImportPage::Type:
        return true;
    case ImportPage::File:
        return s.kind != kImportODBC;
    case ImportPage::Odbc:
        return false;
    case ImportPage::Table:
        // Text sources go to a layout page instead; other kinds skip this page when their entry
        // carries kNoTable.
        return !isText(s.kind) && !(s.flags & CImportSettings::kNoTable);
    case ImportPage::Delimited:
        return s.kind == kImportText;
    case ImportPage::Fixed:
        return s.kind == kImportFixedText;
    case ImportPage::Objects:
    case ImportPage::Output:
        return true;
    case ImportPage::Project:
        // Must agree with ImportPageButtons: with ds set, the objects and output pages already
        // offer Finish.
        return !s.ds;
    }
    return false;
}

int ImportPageButtons(ImportPage page, const ImportPageState& s) {
    switch (page) {
    case ImportPage::Type:
        return s.rowSelected ? kNext : 0;
    case ImportPage::File:
    case ImportPage::Odbc:
    case ImportPage::Table:
        return kBack | kNext;
    case ImportPage::Delimited:
    case ImportPage::Fixed:
        // Being first happens when a text file is imported directly, and then there is no page to
        // go back to.
        return s.firstPage ? kNext : -1;
    case ImportPage::Objects:
    case ImportPage::Output:
        return kBack | (s.ds ? kFinish : kNext);
    case ImportPage::Project:
        return kBack | kFinish;
    }
    return -1;
}
