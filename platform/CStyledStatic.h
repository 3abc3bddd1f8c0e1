#pragma once
#include <QImage>
#include <QObject>

class QWidget;

// Takes over the painting of a static text of a wizard page: kind 0 a bullet ('+'), 1 a title
// ('*'), 2 body text ('='), 3 the wizard picture in place of a bitmap static.
class CStyledStatic : public QObject {
    Q_OBJECT
public:
    CStyledStatic(int kind, int bitmapId);
    ~CStyledStatic() override;
    // Starts painting the control (the control keeps its place and size).
    void Attach(QWidget* control);
    int Kind() const { return m_kind; }
    QWidget* Control() const { return m_control; }
    const QImage* Bitmap() const { return m_bitmap; }

    static QString ControlText(const QWidget* control);
    static void SetControlText(QWidget* control, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Paint(QWidget* control);
    int m_kind;
    QImage* m_bitmap = nullptr; // kind 3 only
    QWidget* m_control = nullptr;
};
