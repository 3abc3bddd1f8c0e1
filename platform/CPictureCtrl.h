#pragma once
#include <QPixmap>
#include <QWidget>

// Image 0 of a 48-pixel image strip, drawn transparently (teal is the mask colour).
class CPictureCtrl : public QWidget {
    Q_OBJECT
public:
    CPictureCtrl(int bitmapId, QWidget* placeholder);
    const QPixmap& Image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap m_image;
};
