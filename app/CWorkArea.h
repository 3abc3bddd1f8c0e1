#pragma once
// The main window's work area: the project windows live wholly inside it.
#include <QMdiArea>

class CWorkArea : public QMdiArea {
    Q_OBJECT
public:
    explicit CWorkArea(QWidget* parent = nullptr);

    // Moves and, when it is larger, shrinks a window so that all of it lies in the area.
    void FitInside(QMdiSubWindow* window) const;
    // Lines the minimised windows up along the bottom edge, left to right, row above row.
    void ArrangeIcons();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
