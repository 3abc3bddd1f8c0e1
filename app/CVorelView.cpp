#include "app/CVorelView.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/CVorelDoc.h"
#include "app/platform/CLongOperation.h"
#include "app/platform/CVorelUpdateHint.h"
#include "app/platform/DataText.h"
#include "engine/KVIndTree.h"
#include "project/KVPictureRecord.h"
#include "project/KVProject.h"
#include "project/KVProjectTexts.h"
#include "project/KVReport.h"
#include "project/KVWindowLayouts.h"

CVorelView::CVorelView(CVorelDoc* document) : CProjectWindowView(document) {
    setObjectName(QStringLiteral("ProjectView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    layout->addWidget(m_tree);
    m_project = new QTreeWidgetItem(m_tree);
    m_models = new QTreeWidgetItem(m_project, {QStringLiteral("Models")});
    m_pictures = new QTreeWidgetItem(m_project, {QStringLiteral("Pictures")});
    m_results = new QTreeWidgetItem(m_project, {QStringLiteral("Results")});
    resize(260, 320);
    if (document) document->SetProjectView(this);
}

CVorelView::~CVorelView() {
    if (CVorelDoc* doc = Doc(); doc && doc->ProjectView() == this) doc->SetProjectView(nullptr);
}

CVorelDoc* CVorelView::Doc() const {
    return qobject_cast<CVorelDoc*>(GetDocument());
}

QTreeWidgetItem* CVorelView::Item(int item) const {
    switch (item) {
    case KVWindowLayouts::kModels:
        return m_models;
    case KVWindowLayouts::kPictures:
        return m_pictures;
    case KVWindowLayouts::kResults:
        return m_results;
    case KVWindowLayouts::kProjectItem:
        return m_project;
    default:
        return nullptr;
    }
}

bool CVorelView::IsExpanded(int item) const {
    QTreeWidgetItem* i = Item(item);
    return i && i->isExpanded();
}

void CVorelView::SetExpanded(int item, bool expanded) {
    if (QTreeWidgetItem* i = Item(item)) i->setExpanded(expanded);
}

void CVorelView::SetProjectName(const QString& name) {
    m_project->setText(0, name);
}

void CVorelView::ItemsChanged() {
    for (QTreeWidgetItem* group : {m_models, m_pictures, m_results})
        qDeleteAll(group->takeChildren());
    CVorelDoc* doc = Doc();
    KVProject* project = doc ? doc->GetProject() : nullptr;
    if (!project) return;
    for (int32_t i = 0; i < project->GetTreeCount(); ++i)
        new QTreeWidgetItem(m_models, {DataToQString(project->GetTree(i)->getName())});
    for (int32_t i = 0; i < project->GetPictureCount(); ++i)
        new QTreeWidgetItem(m_pictures, {DataToQString(project->GetPicture(i)->getName())});
    for (int32_t i = 0; i < project->GetResultCount(); ++i)
        new QTreeWidgetItem(m_results, {DataToQString(project->GetResult(i)->getName())});
}

void CVorelView::OnInitialUpdate() {
    CVorelDoc* doc = Doc();
    if (!doc) return;
    SetProjectName(CVorelDoc::ProjectName(doc->GetPathName()));
    ItemsChanged();
    doc->ApplyExpansion();
    doc->RestoreWindows();
}

void CVorelView::OnUpdate(CView*, int hint, CObject*) {
    if (hint == UpdateCode::TreeRenamed || hint == UpdateCode::NamesChanged) ItemsChanged();
    update();
}

CChildFrame::CChildFrame(CDocument* document, CView* view) : CMDIChildFrame(document, view) {
    resize(280, 360);
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (CLongOperation::Running()) return;
    CView* view = GetActiveView();
    if (CDocument* doc = view ? view->GetDocument() : nullptr) doc->OnCloseDocument();
}
