#pragma once
#include <QWidget>

class QLineEdit;
class QToolButton;

// Spin buttons that step the real number shown in their buddy edit between a minimum and a maximum.
class KVSpinCtrl : public QWidget {
    Q_OBJECT
public:
    explicit KVSpinCtrl(QWidget* parent = nullptr);

    void SetRange(double minimum, double maximum, double step);
    void SetBuddy(QLineEdit* buddy) { m_buddy = buddy; }
    QLineEdit* GetBuddy() const { return m_buddy; }
    // Position 0 steps up, any other down; the dialog bases call it for thumb-position
    // notifications.
    void OnThumbPosition(int code, int position);
    int Position() const { return m_position; }

    // The two buttons report as the platform's control did: thumb position 0 (up) or 2 (down).
    void ClickUp() { Notify(0); }
    void ClickDown() { Notify(2); }

private:
    void Notify(int position);

    double m_max = 100;
    double m_min = 0;
    double m_step = 1;
    QLineEdit* m_buddy = nullptr;
    int m_position = 1;
    QToolButton* m_up;
    QToolButton* m_down;
};
