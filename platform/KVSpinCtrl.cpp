/*
 * Steps the number in a buddy edit when one of two arrow buttons is clicked. A click goes through
 * Notify, which offers it to the nearest ancestor that is a CVScrollSink and otherwise handles it
 * directly in OnThumbPosition. The number is read from the edit's text at each step, so the edit
 * itself holds the current value.
 */
#include "platform/KVSpinCtrl.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <cctype>
#include <charconv>
#include <string>

#include "platform/CDialog.h"
#include "platform/DataText.h"
#include "util/cstr.h"

namespace {
// Reads a leading decimal number as the C library does, whatever the locale; 0 when there is none.
double leadingNumber(const std::string& text, bool* empty) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    *empty = i == text.size();
    // from_chars takes a leading minus but refuses a plus, so the plus is skipped here.
    if (i < text.size() && text[i] == '+') ++i;
    double v = 0;
    const auto r = std::from_chars(text.data() + i, text.data() + text.size(), v);
    return r.ec == std::errc() ? v : 0.0;
}
} // namespace

KVSpinCtrl::KVSpinCtrl(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    for (auto* b : {m_up, m_down}) {
        b->setFixedSize(16, 11);
        b->setAutoRepeat(true);
        layout->addWidget(b);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { ClickUp(); });
    connect(m_down, &QToolButton::clicked, this, [this] { ClickDown(); });
}

void KVSpinCtrl::SetRange(double minimum, double maximum, double step) {
    m_min = minimum;
    m_max = maximum;
    m_step = step;
}

void KVSpinCtrl::Notify(int position) {
    m_position = position;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* sink = dynamic_cast<CVScrollSink*>(w)) {
            // The sink decides what happens with the step; OnThumbPosition is not called from here
            // as well.
            sink->OnVScroll(4, position, this);
            return;
        }
    }
    OnThumbPosition(4, position);
}

void KVSpinCtrl::OnThumbPosition(int, int position) {
    if (!m_buddy) return;
    const double delta = position == 0 ? m_step : -m_step;
    bool empty = false;
    double value = leadingNumber(m_buddy->text().toStdString(), &empty);
    if (empty) value = m_min; // nothing to step from: start at the minimum
    if (value == m_max && delta == m_step) return;
    // With 0 to 100 by 1, an empty edit goes to 1 on a step up and to 0 on a step down.
    if (!(value == m_min && delta == -m_step)) value += delta;
    // Steps that overshoot end on the limit: with 0 to 100 by 30, 90 goes up to 100.
    if (value < m_min) value = m_min;
    if (value > m_max) value = m_max;
    cstr text;
    text.set(value);
    m_buddy->setText(DataToQString(text.c()));
    m_position = 1;
}
