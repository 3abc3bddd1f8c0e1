#pragma once
// The lower pane of a tree window: the information text of the selected node, read only.
#include "platform/CView.h"

class QPlainTextEdit;

class CGrTextView : public CView {
    Q_OBJECT
public:
    explicit CGrTextView(CDocument* document, QWidget* parent = nullptr);
    void SetText(const QString& text);
    QString Text() const;
    QPlainTextEdit* Edit() const { return m_edit; }

private:
    QPlainTextEdit* m_edit;
};
