#pragma once
#include <QPixmap>
#include <QWidget>

class QEvent;

// The start-up window: a picture with the product line and three notices, gone after two
// seconds or at the first key or mouse press anywhere in the program.
class CStartupSplash : public QWidget {
    Q_OBJECT
public:
    static void ShowSplash(QWidget* mainFrame);
    static void HideSplash();
    // True when the event dismissed the splash (the event is then consumed).
    static bool PreTranslateAppMessage(QObject* target, QEvent* event);
    static CStartupSplash* Current();
    static bool Shown();

    // The picture for a screen of the given depth (bits per pixel).
    static int BitmapIdForDepth(int depth) { return depth > 8 ? 102 : 203; }
    int BitmapId() const { return m_bitmapId; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent*) override;

private:
    CStartupSplash(QWidget* owner, int bitmapId, const QPixmap& picture);
    ~CStartupSplash() override;
    void Centre();
    QPixmap m_bitmap;
    int m_bitmapId;
    int m_timer = 0;
};
