#pragma once
// Data exchange and validation between a dialog's controls and its members. Numbers are read
// and written without the locale; a text that is not a number of the member's type, or does
// not fit it, fails with the platform's message (exclamation icon, help id = the message's id)
// and the focus goes back to the control. Validations run only when saving and check the
// control exchanged just before them.
#include <QString>
#include <initializer_list>

class CDataExchange;
class QWidget;

// Numbered texts of the data exchange (a language library may replace them).
namespace DxIds {
inline constexpr unsigned ParseInt = 0xF200;         // "Please enter an integer."
inline constexpr unsigned ParseReal = 0xF201;        // "Please enter a number."
inline constexpr unsigned ParseIntRange = 0xF202;    // "... an integer between %1 and %2."
inline constexpr unsigned ParseRealRange = 0xF203;   // "... a number between %1 and %2."
inline constexpr unsigned ParseStringSize = 0xF204;  // "... no more than %1 characters."
inline constexpr unsigned ParseRadioButton = 0xF205; // "Please select a button."
inline constexpr unsigned ParseByte = 0xF206;        // "... an integer between 0 and 255."
inline constexpr unsigned ParseUInt = 0xF207;        // "Please enter a positive integer."
inline constexpr unsigned ParseDateTime = 0xF208;    // "Please enter a date and/or time."
} // namespace DxIds

// The number texts of the exchange: blanks and tabs around the number are allowed, nothing
// else; "nan", "inf", hexadecimal and values outside the type are refused.
bool ReadIntText(const QString& text, int* value);
bool ReadUIntText(const QString& text, unsigned* value);
bool ReadRealText(const QString& text, double* value);
QString IntText(long long value);
// The shortest of `digits` significant digits, as "%.*g" writes it in the C locale.
QString RealText(double value, int digits = 15);
// Replaces %1 to %9 in one pass (a replacement is never scanned again).
QString FormatMessage(const QString& format, std::initializer_list<QString> args);
// The message box of a failed validation, then the failure of the exchange.
[[noreturn]] void FailWithMessage(CDataExchange* dx, unsigned stringId,
                                  std::initializer_list<QString> args = {});

// A control's text: line edits, editable combo boxes (their edit), plain-text edits, labels and
// buttons.
QString ControlText(const QWidget* control);
void SetControlText(QWidget* control, const QString& text);

void DDX_Text(CDataExchange* dx, int controlId, QString& value);
void DDX_Text(CDataExchange* dx, int controlId, int& value);
void DDX_Text(CDataExchange* dx, int controlId, unsigned& value);
void DDX_Text(CDataExchange* dx, int controlId, double& value);
void DDX_Text(CDataExchange* dx, QWidget* control, QString& value);
void DDX_Text(CDataExchange* dx, QWidget* control, int& value);
void DDX_Text(CDataExchange* dx, QWidget* control, unsigned& value);
void DDX_Text(CDataExchange* dx, QWidget* control, double& value);
// 0 unchecked, 1 checked, 2 undetermined; loading any other value unchecks.
void DDX_Check(CDataExchange* dx, int controlId, int& value);
void DDX_Check(CDataExchange* dx, QWidget* control, int& value);
// The index of the checked button of the control's group (its button group, else the radio
// buttons beside it); -1 when none is checked. Loading -1 unchecks them all.
void DDX_Radio(CDataExchange* dx, int controlId, int& value);
void DDX_Radio(CDataExchange* dx, QWidget* control, int& value);

// Saving: fails when the text is longer. Loading: limits what a line edit takes.
void DDV_MaxChars(CDataExchange* dx, const QString& value, int count);
void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max);
void DDV_MinMaxLong(CDataExchange* dx, long long value, long long min, long long max);
void DDV_MinMaxUInt(CDataExchange* dx, unsigned value, unsigned min, unsigned max);
void DDV_MinMaxDouble(CDataExchange* dx, double value, double min, double max);
