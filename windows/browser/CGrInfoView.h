#pragma once
// The caption's view: the legend of a tree's colours (node charts by value, node colours by
// percentage band), drawn in the tree window's label font. Its first painting sizes the new
// caption window to what it drew.
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/CProjectWindowView.h"

class CGrInfoFrame;
class CScrollView;
class KVIndTree;
class KVTreeGrapher;
class QPainter;

class CGrInfoView : public CProjectWindowView {
    Q_OBJECT
public:
    // What one painting draws: texts, colour boxes and the rule between the two blocks.
    struct Item {
        enum Kind { Text, Title, Box, FrameBox, Rule } kind = Text;
        QRect rect;
        QString text;
        uint32_t colour = 0;
    };
    struct Picture {
        std::vector<Item> items;
        int width = 0;  // the extent of the texts drawn
        int height = 0; // the line position after the last text
    };

    explicit CGrInfoView(CProjectDocument* document, QWidget* parent = nullptr);

    void Bind(KVIndTree* tree, KVTreeGrapher* grapher, CGrInfoFrame* frame);
    // A window that had a layout record keeps its placement at the first painting.
    void KeepPlacement() { m_width = 1; }
    void OnInitialUpdate() override;
    // Fonts or this tree's display options changed: drawn again at once; names changed: the
    // content is made again at the next painting.
    void OnUpdate(CView* sender, int hint, CObject* hintObject) override;
    void Refresh();

    // The caption as it is to be drawn now, laid out in the label font on the view.
    Picture LayOut() const;
    int ContentWidth() const { return m_width; }
    int ContentHeight() const { return m_height; }
    CScrollView* Canvas() const { return m_canvas; }

private:
    void Paint(QPainter& painter);
    void FitFrame(bool first);

    CScrollView* m_canvas;
    KVIndTree* m_tree = nullptr;
    KVTreeGrapher* m_grapher = nullptr;
    CGrInfoFrame* m_frame = nullptr;
    int m_width = 0;
    int m_height = 0;
};
