/*
 * Supplies the import wizard's fixed data: the table of source kinds, the short list of kinds on
 * offer and the texts, which RegisterImportTexts adds to the program's string resources. The
 * pieces are tied together by number and position. The second field of a source row is the number
 * of its file filter among the texts, and the row's place in the table is also the place of its
 * name in the SourceNames list. A change to one of them therefore usually needs a change to the
 * others.
 */
#include "dialogs/import/ImportSources.h"

#include "dialogs/import/ImportIds.h"
#include "platform/VorelResources.h"

// Row 3, for example, is kImportText: its filter is text 136, and item 3 of SourceNames is "Text
// (delimited)". Kinds may share a filter, as the two Excel rows share 135, and the ODBC row has 0
// because no text here belongs to it. A row put in the middle shifts the ones after it, so the
// enum and the names must shift with it.
const CImportSettings kImportSources[kImportSourceCount] = {
    {kImportAccess, 134, "", 0},
    {kImportExcel3, 135, "Excel 4.0;", 0},
    {kImportExcel5, 135, "Excel 5.0;", 0},
    {kImportText, 136, "", 16},
    {kImportFixedText, 137, "Text;", 11},
    {kImportDBase3, 138, "DBase III;", 5},
    {kImportDBase4, 139, "DBase IV;", 5},
    {kImportDBase5, 140, "DBase 5.0;", 5},
    {kImportLotusWKS, 141, "Lotus WKS;", 3},
    {kImportLotusWK1, 142, "Lotus WK1;", 5},
    {kImportLotusWK3, 143, "Lotus WK3;", 0},
    {kImportLotusWK4, 144, "Lotus WK4;", 0},
    {kImportFoxPro20, 145, "FoxPro 2.0;", 5},
    {kImportFoxPro25, 146, "FoxPro 2.5;", 5},
    {kImportFoxPro26, 147, "FoxPro 2.6;", 5},
    {kImportFoxPro30, 148, "FoxPro 3.0;", 5},
    {kImportFoxPro30DBC, 149, "FoxPro DBC;", 0},
    {kImportParadox3, 150, "Paradox 3.X;", 5},
    {kImportParadox4, 151, "Paradox 4.X;", 5},
    {kImportParadox5, 152, "Paradox 5.X;", 5},
    {kImportBtrieve, 153, "Btrieve;", 0},
    {kImportODBC, 0, "", 0},
    {kImportSPSS, 154, "", 16},
    {kImportSASWin, 155, "", 16},
    {kImportSASTransport, 156, "", 16},
};

// Holds kinds, not row numbers. The count in the header must grow with this list: if it were
// larger than the list, the remaining places would silently be filled with the enum's value 0.
const EImportType kOfferedSources[kOfferedSourceCount] = {kImportText, kImportSPSS};

namespace {
// Writes one string row. The cast lets the unsigned constants and the plain filter numbers be used
// alike.
#define STR(id, text)                                                                              \
    { kResString, 0, int(id), text }
using namespace ImportIds;
// Three forms of text need care. A file filter is made of pairs of label and pattern separated by
// bars and closed by two bars; a semicolon joins patterns within one pair, as in text 136. A list
// is split at its commas, so an item cannot contain one, and its order is part of its meaning:
// item 3 of ProgressSteps is "Importing data...". In messages, %1 and %2 are places the caller
// fills. New rows go before the kResEnd row, which closes the table.
const VorelResource kImportTexts[] = {
    STR(ProjectFilter, "Orevane Files (*.vrp]|*.vrp|All Files (*.*)|*.*||"),
    STR(SourceNames,
        "Microsoft Access,Microsoft Excel 2.0-4.0,Microsoft Excel 5.0-7.0,Text (delimited),Text "
        "(fixed length),DBase III,DBase IV,DBase 5,Lotus WKS,Lotus WK1,Lotus WK3,Lotus "
        "WK4,FoxPro2.0,FoxPro 2.5,FoxPro 2.6,FoxPro 3.0 (*.dbf),FoxPro 3.0 (*.dbc),Paradox "
        "3,Paradox 4,Paradox 5,Btrieve,ODBC source,SPSS Files,SAS Windows Files,SAS Transport "
        "Files"),
    STR(134, "Access Data Base (*.mdb)|*.mdb||"),
    STR(135, "Excel 5 Worksheet (*.xls)|*.xls|Excel 4 Worksheet (*.xlw)|*.xlw|Excel 4 Sheet "
             "(*.xls)|*.xls||"),
    STR(136, "Text (*.txt; *.csv; *.asc)|*.txt;*.csv;*.asc|All Files (*.*)|*.*||"),
    STR(137, "Text (*.txt)|*.txt|All Files (*.*)|*.*||"),
    STR(138, "DBase III (*.dbf)|*.dbf||"),
    STR(139, "DBase IV (*.dbf)|*.dbf||"),
    STR(140, "DBase 5 (*.dbf)|*.dbf||"),
    STR(141, "Lotus (*.wks)|*.wks||"),
    STR(142, "Lotus (*.wk1)|*.wk1||"),
    STR(143, "Lotus (*.wk3)|*.wk3||"),
    STR(144, "Lotus (*.wk4)|*.wk4||"),
    STR(145, "FoxPro 2.0 (*.dbf)|*.dbf||"),
    STR(146, "FoxPro 2.5 (*.dbf)|*.dbf||"),
    STR(147, "FoxPro 2.6 (*.dbf)|*.dbf||"),
    STR(148, "FoxPro 3.0 (*.dbf)|*.dbf||"),
    STR(149, "FoxPro 3.0 (*.dbc)|*.dbc||"),
    STR(150, "Paradox 3 (*.db)|*.db||"),
    STR(151, "Paradox 4 (*.db)|*.db||"),
    STR(152, "Paradox 5 (*.db)|*.db||"),
    STR(153, "Btrieve (*.ddf)|*.ddf||"),
    STR(154, "Spss Files (*.sav)|*.sav||"),
    STR(155, "Sas Windows Files (*.ssd)|*.ssd||"),
    STR(156, "Sas Transport Files (*.sct)|*.sct||"),
    STR(ProgressSteps,
        "Listing objects...,Creating a new database...,Creating objects table...,Importing "
        "data..."),
    STR(GiveFileName, "First give a file name."),
    STR(SelectTable, "First select a table."),
    STR(ReplaceFile, "The file %1 already exists. Replace existing file?"),
    STR(CannotRemove, "Cannot remove file."),
    STR(TypesNotChanged, "Warning: some types could not be changed."),
    STR(NoColumns, "You must define at least one column width."),
    STR(FixedColumns, "Name,Width,Type"),
    STR(FixedTypes, "Text,Numeric,Date/Time"),
    STR(BadColumnName, "A column name cannot hold blanks, tabs or line breaks."),
    STR(BadWidth, "A width must be a whole number from 1 to 32767."),
    STR(OutputExcluded, "Selected object for output is excluded."),
    STR(ImportCaption, "Import data"),
    STR(NothingMined, "At least one object must be selected for mining."),
    STR(TypeLabels, "Symbolic,Ordered Symbolic,Integer,Real,Date,Time,Date and Time,Frequency,???"),
    STR(ObjectColumns, "Objects,Type,Mine"),
    STR(YesNo, "Yes,No"),
    STR(MineColumns, "Objects,Mine,Reassign unknowns"),
    STR(NoImporter, "This kind of source cannot be read here."),
    STR(SchemaUnwritable, "The layout could not be saved in %1."),
    STR(BadScanRows, "Scanned lines must be a whole number from 0 (all lines) to 2147483647."),
    STR(BadDecimal, "The decimal symbol \"%1\" of %2 is not understood; \".\" is used."),
    STR(BadText, "A separator, decimal symbol or text identifier cannot be a line break."),
    STR(NoSeparators, "Choose at least one separator."),
    STR(QualifierIsSeparator, "The text identifier cannot also be a separator."),
    STR(DecimalIsSeparator, "The decimal symbol cannot also be a separator."),
    STR(ProjectIsOpen, "The project %1 is open; choose another name."),
    STR(ImportFailed, "The data could not be imported."),
    STR(SchemaUnreadable, "%1 could not be read; its layout is not used and will not be changed."),
    STR(LayoutNotRemembered,
        "The layout could not be saved in %1: it is used for this import but not remembered."),
    STR(OrdersDropped, "The order given to the values of %1 does not hold every value the source "
                       "has now: it was dropped, and the values are ordered as the source gives "
                       "them."),
    {kResEnd, 0, 0, nullptr},
};
#undef STR
} // namespace

void RegisterImportTexts() {
    // The static's initialiser runs once, on the first call, so later calls do not register the
    // texts again.
    static const bool done = [] {
        VorelRes::RegisterBuiltin(kImportTexts);
        return true;
    }();
    (void)done;
}
