/*
 * Moves values between a dialog's controls and its variables, and turns typed text into numbers
 * under strict rules. The flag m_bSaveAndValidate gives the direction: set, the control is read
 * into the variable; clear, the variable is shown in the control. The DDX functions first announce
 * their control through PrepareCtrl, and a DDV check must follow directly, because it concerns the
 * control announced last. Any refusal goes through FailWithMessage, which shows the text and does
 * not return, so the rest of the exchange is abandoned.
 */
#include "platform/DataExchange.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "platform/CDialog.h"
#include "platform/CPrompt.h"
#include "platform/VorelResources.h"

namespace {
bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The number between the blanks, as ASCII bytes; false when anything else is in the text.
bool numberBytes(const QString& text, std::string* out) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    out->clear();
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = text[i].unicode();
        // Without this test the narrowing below could turn a foreign letter into a digit: U+0131
        // would be cut to 0x31, which is '1'.
        if (c > 0x7F) return false;
        out->push_back(char(c));
    }
    // A field that is empty or all blanks counts as no number, not as zero.
    return !out->empty();
}

// from_chars takes no '+'; the platform's readers take one sign of either kind.
const char* skipPlus(const std::string& s) {
    return !s.empty() && s[0] == '+' ? s.data() + 1 : s.data();
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

// The target is written only on success, so a refused text leaves the old number in place. Values
// outside int are refused, not clamped: 2147483647 is read, 2147483648 is not.
bool ReadIntText(const QString& text, int* value) {
    std::string s;
    if (!numberBytes(text, &s)) return false;
    const char* first = skipPlus(s);
    const char* last = s.data() + s.size();
    // from_chars accepts a minus itself, so without this test "+-1" would be read as -1.
    if (first != s.data() && (first == last || !isDigit(*first))) return false; // "+-1", "+"
    int v = 0;
    const auto [end, ec] = std::from_chars(first, last, v, 10);
    // Checking the end as well as the error refuses trailing text: "12a" parses as 12 but stops at
    // the 'a'.
    if (ec != std::errc() || end != last) return false;
    *value = v;
    return true;
}

bool ReadUIntText(const QString& text, unsigned* value) {
    std::string s;
    if (!numberBytes(text, &s)) return false;
    const char* first = skipPlus(s);
    const char* last = s.data() + s.size();
    if (first == last || !isDigit(*first)) return false; // no sign but one '+'
    unsigned v = 0;
    const auto [end, ec] = std::from_chars(first, last, v, 10);
    if (ec != std::errc() || end != last) return false;
    *value = v;
    return true;
}

bool ReadRealText(const QString& text, double* value) {
    std::string s;
    if (!numberBytes(text, &s)) return false;
    const char* first = skipPlus(s);
    const char* last = s.data() + s.size();
    // Only digits or a point may follow the sign: no "nan", "inf" or "infinity".
    const char* body = first != last && *first == '-' && first == s.data() ? first + 1 : first;
    // A minus is stepped over only when no plus was, so "-.5" passes and "+-1" fails. A lone "."
    // passes here too, but from_chars finds no number in it.
    if (body == last || !(isDigit(*body) || *body == '.')) return false;
    double v = 0;
    // The general format takes exponents, so "1e3" reads as 1000. "0x10" stops after the 0 and
    // fails the end test, and "1e999" is reported as out of range.
    const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (ec != std::errc() || end != last || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

QString IntText(long long value) {
    // The longest value, the lowest long long, takes 20 characters. No terminator is written, so
    // the length comes from the returned pointer.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, r.ptr - buf);
}

// With the default 15 digits, rounding noise in the last binary places disappears: 0.1 + 0.2 is
// written as "0.3".
QString RealText(double value, int digits) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, digits);
    return QString::fromLatin1(buf, r.ptr - buf);
}

QString FormatMessage(const QString& format, std::initializer_list<QString> args) {
    const std::vector<QString> values(args);
    QString out;
    out.reserve(format.size());
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            // The difference is negative for "%%" and "%0" and above 8 for letters, so those are
            // copied as they stand. Only one digit is read: "%10" is the first argument followed
            // by '0'.
            const int n = format[i + 1].unicode() - '1';
            if (n >= 0 && n < 9) {
                // A placeholder with no argument is dropped from the result, digit included.
                if (size_t(n) < values.size()) out += values[size_t(n)];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

void FailWithMessage(CDataExchange* dx, unsigned stringId, std::initializer_list<QString> args) {
    Prompt::MessageBox(FormatMessage(VorelRes::String(stringId), args), Prompt::OK,
                       Prompt::Exclamation, stringId);
    dx->Fail();
}

// The casts give null for a null control, so it falls through to the last line and reads as empty.
// Widgets of other kinds answer with their window title.
QString ControlText(const QWidget* control) {
    if (auto* e = qobject_cast<const QLineEdit*>(control)) return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(control)) return c->currentText();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(control)) return p->toPlainText();
    if (auto* t = qobject_cast<const QTextEdit*>(control)) return t->toPlainText();
    if (auto* l = qobject_cast<const QLabel*>(control)) return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(control)) return b->text();
    return control ? control->windowTitle() : QString();
}

void SetControlText(QWidget* control, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(control))
        e->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(control)) {
        // A combo box without an edit keeps its selection, since there is nowhere to put free
        // text.
        if (c->isEditable()) c->setEditText(text);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(control))
        p->setPlainText(text);
    else if (auto* t = qobject_cast<QTextEdit*>(control))
        t->setPlainText(text);
    else if (auto* l = qobject_cast<QLabel*>(control))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(control))
        b->setText(text);
    else if (control)
        control->setWindowTitle(text);
}

// Text is taken as it stands, without trimming; a length limit needs DDV_MaxChars after this call.
void DDX_Text(CDataExchange* dx, QWidget* control, QString& value) {
    dx->PrepareCtrl(control);
    if (dx->m_bSaveAndValidate)
        value = ControlText(control);
    else
        SetControlText(control, value);
}

void DDX_Text(CDataExchange* dx, QWidget* control, int& value) {
    dx->PrepareCtrl(control);
    if (!dx->m_bSaveAndValidate) {
        SetControlText(control, IntText(value));
        return;
    }
    // The number is stored straight into the caller's variable, which keeps its former value when
    // the text is refused.
    if (!ReadIntText(ControlText(control), &value)) FailWithMessage(dx, DxIds::ParseInt);
}

void DDX_Text(CDataExchange* dx, QWidget* control, unsigned& value) {
    dx->PrepareCtrl(control);
    if (!dx->m_bSaveAndValidate) {
        // The unsigned widens to long long without loss, so 4000000000 is shown as such and not as
        // a negative number.
        SetControlText(control, IntText(value));
        return;
    }
    if (!ReadUIntText(ControlText(control), &value)) FailWithMessage(dx, DxIds::ParseUInt);
}

void DDX_Text(CDataExchange* dx, QWidget* control, double& value) {
    dx->PrepareCtrl(control);
    if (!dx->m_bSaveAndValidate) {
        SetControlText(control, RealText(value));
        return;
    }
    if (!ReadRealText(ControlText(control), &value)) FailWithMessage(dx, DxIds::ParseReal);
}

// The overloads taking an id only find the widget; the widget overload does the exchange and
// announces the control again.
void DDX_Text(CDataExchange* dx, int controlId, QString& value) {
    DDX_Text(dx, dx->PrepareCtrl(controlId), value);
}
void DDX_Text(CDataExchange* dx, int controlId, int& value) {
    DDX_Text(dx, dx->PrepareCtrl(controlId), value);
}
void DDX_Text(CDataExchange* dx, int controlId, unsigned& value) {
    DDX_Text(dx, dx->PrepareCtrl(controlId), value);
}
void DDX_Text(CDataExchange* dx, int controlId, double& value) {
    DDX_Text(dx, dx->PrepareCtrl(controlId), value);
}

void DDX_Check(CDataExchange* dx, QWidget* control, int& value) {
    dx->PrepareCtrl(control);
    auto* button = qobject_cast<QAbstractButton*>(control);
    if (!button) return;
    auto* box = qobject_cast<QCheckBox*>(button);
    if (dx->m_bSaveAndValidate) {
        // A partially checked box also answers true to isChecked, so this state has to be tested
        // first or it would be saved as 1.
        if (box && box->checkState() == Qt::PartiallyChecked)
            value = 2;
        else
            value = button->isChecked() ? 1 : 0;
        return;
    }
    // The reference is the caller's variable, so loading a 7 also changes it to 0.
    if (value < 0 || value > 2) value = 0;
    if (box && value == 2) {
        // The box stays tristate afterwards, so the user can click back to the undetermined state.
        // A button that is no check box shows 2 as checked and saves it as 1.
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
    } else
        button->setChecked(value != 0);
}

void DDX_Check(CDataExchange* dx, int controlId, int& value) {
    DDX_Check(dx, dx->PrepareCtrl(controlId), value);
}

namespace {
// The order of this list defines the index that DDX_Radio stores: the order of joining the button
// group, or of the parent's children. Reordering the buttons changes what a stored index means. A
// radio button with neither group nor parent yields an empty list.
QList<QAbstractButton*> radioGroup(QAbstractButton* radio) {
    if (QButtonGroup* g = radio->group()) return g->buttons();
    QList<QAbstractButton*> buttons;
    if (QWidget* parent = radio->parentWidget())
        for (QObject* o : parent->children())
            if (auto* r = qobject_cast<QRadioButton*>(o); r && !r->group()) buttons << r;
    return buttons;
}
} // namespace

void DDX_Radio(CDataExchange* dx, QWidget* control, int& value) {
    dx->PrepareCtrl(control);
    auto* radio = qobject_cast<QAbstractButton*>(control);
    if (!radio) return;
    const QList<QAbstractButton*> buttons = radioGroup(radio);
    if (dx->m_bSaveAndValidate) {
        value = -1;
        for (qsizetype i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked()) {
                value = int(i);
                break;
            }
        return;
    }
    // An exclusive group keeps one button checked: let go of that rule while setting them.
    QButtonGroup* group = radio->group();
    const bool exclusive = group && group->exclusive();
    // Both kinds of exclusivity must be off, the group's here and each button's own in the loop,
    // because Qt refuses to uncheck the checked button of an exclusive set. Loading -1 would
    // otherwise leave the old choice standing.
    if (group) group->setExclusive(false);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const bool autoExclusive = buttons[i]->autoExclusive();
        buttons[i]->setAutoExclusive(false);
        // An index outside the list matches no button, so it unchecks them all just as -1 does.
        buttons[i]->setChecked(i == value);
        buttons[i]->setAutoExclusive(autoExclusive);
    }
    if (group) group->setExclusive(exclusive);
}

void DDX_Radio(CDataExchange* dx, int controlId, int& value) {
    DDX_Radio(dx, dx->PrepareCtrl(controlId), value);
}

// Loading depends on m_lastControl, so the DDX call for the same control must come immediately
// before. Lengths are counted in QString's 16-bit units.
void DDV_MaxChars(CDataExchange* dx, const QString& value, int count) {
    if (dx->m_bSaveAndValidate) {
        if (value.size() > count) FailWithMessage(dx, DxIds::ParseStringSize, {IntText(count)});
        return;
    }
    QLineEdit* edit = qobject_cast<QLineEdit*>(dx->m_lastControl);
    if (auto* combo = qobject_cast<QComboBox*>(dx->m_lastControl)) edit = combo->lineEdit();
    // Qt cuts text already in the edit to the new limit, so an overlong value loaded just before
    // is shown shortened.
    if (edit) edit->setMaxLength(count);
}

// Both bounds are allowed values: with 1 and 10, 10 passes and 11 fails with "1" and "10" in the
// message. The int and unsigned checks widen to this type, so one comparison serves both.
void DDV_MinMaxLong(CDataExchange* dx, long long value, long long min, long long max) {
    if (!dx->m_bSaveAndValidate) return; // what a dialog is given is not checked
    if (value < min || value > max)
        FailWithMessage(dx, DxIds::ParseIntRange, {IntText(min), IntText(max)});
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int min, int max) {
    DDV_MinMaxLong(dx, value, min, max);
}

void DDV_MinMaxUInt(CDataExchange* dx, unsigned value, unsigned min, unsigned max) {
    DDV_MinMaxLong(dx, value, min, max);
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double min, double max) {
    if (!dx->m_bSaveAndValidate) return;
    if (!(value >= min && value <= max)) // a NaN fails too
        FailWithMessage(dx, DxIds::ParseRealRange, {RealText(min), RealText(max)});
}
