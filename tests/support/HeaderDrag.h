#pragma once
// Drags a column divider of a header with the mouse, as a user does: press on the divider at
// the section's right edge, move by dx with the button held, release.
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>

inline void DragColumnDivider(QHeaderView* header, int section, int dx) {
    QWidget* area = header->viewport();
    const int x = header->sectionViewportPosition(section) + header->sectionSize(section) - 1;
    const QPoint from(x, header->height() / 2);
    const QPoint to(x + dx, header->height() / 2);
    const auto send = [area](QEvent::Type type, const QPoint& at, Qt::MouseButton button,
                             Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, area->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(area, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}
