#pragma once
// The project window as it stands until its own family is built: the project's name with its
// Models, Pictures and Results beneath, whose expansion and placement the project keeps.
#include "app/CProjectWindowView.h"
#include "app/platform/CView.h"

class QTreeWidget;
class QTreeWidgetItem;

class CVorelView : public CProjectWindowView, public CProjectOutline {
    Q_OBJECT
public:
    explicit CVorelView(CVorelDoc* document);
    ~CVorelView() override;

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, int hint, CObject* hintObject) override;

    CProjectWindow& Window() override { return *this; }
    bool IsExpanded(int item) const override;
    void SetExpanded(int item, bool expanded) override;
    void SetProjectName(const QString& name) override;
    void ItemsChanged() override;

    QTreeWidget* Tree() const { return m_tree; }

private:
    QTreeWidgetItem* Item(int item) const;
    CVorelDoc* Doc() const;
    QTreeWidget* m_tree;
    QTreeWidgetItem* m_project;
    QTreeWidgetItem* m_models;
    QTreeWidgetItem* m_pictures;
    QTreeWidgetItem* m_results;
};

// The frame of the project window: closing it closes the project.
class CChildFrame : public CMDIChildFrame {
    Q_OBJECT
public:
    CChildFrame(CDocument* document, CView* view);

protected:
    void closeEvent(QCloseEvent* event) override;
};
