#include "platform/CStartupSplash.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

#include "platform/Bitmaps.h"
#include "platform/CProfileSection.h"
#include "platform/CommandIds.h"
#include "platform/VorelFlags.h"
#include "platform/VorelResources.h"

namespace {
CStartupSplash* gSplash = nullptr;
bool gSplashShown = false;
} // namespace

CStartupSplash::CStartupSplash(QWidget* owner, int bitmapId, const QPixmap& picture)
    // Above its owner only: a message box shown while it is up must not be hidden behind it.
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint), m_bitmap(picture),
      m_bitmapId(bitmapId) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::ArrowCursor);
    setFixedSize(m_bitmap.size());
    Centre();
    // The window manager may place or size the owner after this: follow it while shown.
    if (owner) owner->installEventFilter(this);
    m_timer = startTimer(2000);
}

void CStartupSplash::Centre() {
    // Over the owner, or over the screen while the owner is not visible.
    QWidget* owner = parentWidget();
    QRect area = owner && owner->isVisible()        ? owner->frameGeometry()
                 : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                    : QRect(0, 0, 800, 600);
    move(area.center() - rect().center());
}

bool CStartupSplash::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
         event->type() == QEvent::Show))
        Centre();
    return false;
}

CStartupSplash::~CStartupSplash() {
    if (gSplash == this) gSplash = nullptr;
}

CStartupSplash* CStartupSplash::Current() {
    return gSplash;
}
bool CStartupSplash::Shown() {
    return gSplashShown;
}

void CStartupSplash::ShowSplash(QWidget* mainFrame) {
    if (!gShowSplash || gSplash) return;
    QScreen* screen = QGuiApplication::primaryScreen();
    const int id = BitmapIdForDepth(screen ? screen->depth() : 32);
    const QImage image = LoadBitmapResource(id);
    if (image.isNull()) return;
    gSplash = new CStartupSplash(mainFrame, id, QPixmap::fromImage(image));
    gSplashShown = true;
    gSplash->show();
    gSplash->repaint();
}

void CStartupSplash::HideSplash() {
    gSplashShown = false;
    if (!gSplash) return;
    CStartupSplash* s = gSplash;
    gSplash = nullptr;
    QWidget* owner = s->parentWidget();
    s->killTimer(s->m_timer);
    s->close();
    if (owner) owner->update();
}

bool CStartupSplash::PreTranslateAppMessage(QObject* target, QEvent* event) {
    if (!gSplash) return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Taken as a plain key, so that no shortcut runs: the key press that follows only
        // dismisses the splash.
        event->accept();
        return true;
    case QEvent::Show: {
        // Nothing may open behind it: another window of the program takes its place.
        auto* w = qobject_cast<QWidget*>(target);
        if (w && w->isWindow() && w != gSplash && w != gSplash->parentWidget() &&
            w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup)
            HideSplash();
        return false;
    }
    case QEvent::KeyPress:
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
            return true; // a modifier alone is the start of a key, not a key: Ctrl+O dismisses
        default:
            HideSplash();
            return true;
        }
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::MouseButtonDblClick:
        HideSplash();
        return true;
    default:
        return false;
    }
}

void CStartupSplash::timerEvent(QTimerEvent* e) {
    if (e->timerId() == m_timer) HideSplash();
}

void CStartupSplash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, m_bitmap);
    CProfileSection section(QStringLiteral("Orevane"));
    QString version, longName;
    section.ReadValue(QStringLiteral("Version"), version);
    section.ReadValue(QStringLiteral("LongName"), longName);
    p.setPen(Qt::black);
    p.setBackgroundMode(Qt::TransparentMode);
    QFont product(QStringLiteral("Book Antiqua"));
    product.setPointSize(18);
    product.setBold(true);
    product.setItalic(true);
    p.setFont(product);
    // Positions are the tops of the text lines.
    p.drawText(QRect(114, 159, width() - 114, 40), Qt::AlignLeft | Qt::AlignTop,
               longName + QLatin1Char(' ') + version);
    const QStringList notices = VorelRes::String(Ids::SplashNotices).split(QLatin1Char('|'));
    QFont small(QStringLiteral("Arial"));
    bool ok = false;
    const int points = notices.value(0).toInt(&ok);
    small.setPointSize(ok && points > 0 ? points : 7);
    p.setFont(small);
    const int order[3] = {2, 3, 1};
    const int tops[3] = {238, 250, 264};
    for (int i = 0; i < 3; ++i)
        p.drawText(QRect(114, tops[i], width() - 114, 14), Qt::AlignLeft | Qt::AlignTop,
                   notices.value(order[i]));
}
