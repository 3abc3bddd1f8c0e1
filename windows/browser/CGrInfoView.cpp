/*
 * Draws the colour legend of a tree and sizes the floating window around it. LayOut turns the
 * blocks from CaptionLegend into a Picture of placed items, with Lines stacking and measuring the
 * texts; Paint draws those items and keeps their extent in m_width and m_height. When the extent
 * changes, a queued call hands it to the canvas and lets FitFrame place or enlarge the window.
 * Bind has to supply a tree first: without one, Paint draws nothing and leaves the extent as it
 * was.
 */
#include "windows/browser/CGrInfoView.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/KVIndTree.h"
#include "graph/KVFontStyle.h"
#include "graph/KVQtColor.h"
#include "graph/KVTreeGrapher.h"
#include "platform/CProjectWindowView.h"
#include "platform/CScrollView.h"
#include "platform/CVorelUpdateHint.h"
#include "windows/browser/CGrInfoFrame.h"
#include "windows/browser/CaptionLegend.h"

namespace {

// Texts are measured against this right edge and the rule is drawn out to it. The rule's length
// stays out of Picture::width, so it does not widen the scroll range.
constexpr int kRight = 32000;
constexpr uint32_t kWhite = 0xFFFFFFu;

// Lays texts out one under the other, as the caption draws them.
class Lines {
public:
    // Keeps a reference to the picture, which must outlive this object. The plain metrics go in at
    // index 0 and the bold ones at index 1, the order Line relies on.
    Lines(const QFont& font, const QPaintDevice* device, CGrInfoView::Picture& picture)
        : m_font(font), m_bold(font), m_picture(picture) {
        m_bold.setWeight(QFont::Bold);
        m_metrics.emplace_back(m_font, device);
        m_metrics.emplace_back(m_bold, device);
    }
    // The line position is the picture's own height, so that height is right after the last text
    // without a closing step.
    int& position() { return m_picture.height; }

    // The text at x on the line position; the position moves below it. Answers its height.
    int Line(int x, const QString& text, bool title = false) {
        const QFontMetrics& fm = m_metrics[title ? 1 : 0];
        const int top = position();
        const QRect r =
            fm.boundingRect(QRect(x, top, kRight - x, 5), Qt::AlignLeft | Qt::AlignTop, text);
        // An empty text still takes a full line, because the font's height is the least a line
        // gets.
        const int height = std::max(r.height(), fm.height());
        m_picture.items.push_back({title ? CGrInfoView::Item::Title : CGrInfoView::Item::Text,
                                   QRect(x, top, r.width(), height), text, 0});
        position() = top + height;
        m_picture.width = std::max(m_picture.width, x + r.width());
        return height;
    }
    // A legend row: its colour box, then its text at x 36.
    void Row(uint32_t colour, const QString& text, int rowHeight) {
        const int top = position();
        // Both corners belong to the box: with top 40 and rowHeight 16 it spans x 2 to 31 and y 42
        // to 53. The position then moves by the height of the row's text, not by rowHeight.
        const QRect box(QPoint(2, top + 2), QPoint(32 - 1, top + rowHeight - 2 - 1));
        // White gets an outline instead of a fill, which could not be seen on a white background.
        m_picture.items.push_back(
            {colour == kWhite ? CGrInfoView::Item::FrameBox : CGrInfoView::Item::Box, box,
             QString(), colour});
        Line(36, text);
    }
    void Rule() {
        m_picture.items.push_back(
            {CGrInfoView::Item::Rule, QRect(0, position(), kRight, 1), QString(), 0});
    }

private:
    QFont m_font;
    QFont m_bold;
    std::vector<QFontMetrics> m_metrics;
    CGrInfoView::Picture& m_picture;
};

void drawBlock(Lines& lines, const CaptionLegend::Block& block) {
    lines.Line(0, block.title, true);
    lines.position() += 10;
    int rowHeight = 0;
    for (size_t i = 0; i < block.heads.size(); ++i) {
        const int h = lines.Line(1, block.heads[i]);
        // The rows are as high as the object's line.
        if (i == 0) rowHeight = h;
        lines.position() += 10;
    }
    for (const CaptionLegend::Row& row : block.rows)
        lines.Row(row.colour, row.text, rowHeight);
}

} // namespace

CGrInfoView::CGrInfoView(CProjectDocument* document, QWidget* parent)
    : CProjectWindowView(document, parent), m_canvas(new CScrollView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_canvas);
    setFocusProxy(m_canvas);
    m_canvas->onDraw = [this](QPainter& p, const QRect&) { Paint(p); };
}

// Keeps plain pointers and takes no ownership. The grapher may be null, in which case the widget's
// own font is used.
void CGrInfoView::Bind(KVIndTree* tree, KVTreeGrapher* grapher, CGrInfoFrame* frame) {
    m_tree = tree;
    m_grapher = grapher;
    m_frame = frame;
}

void CGrInfoView::OnInitialUpdate() {
    m_canvas->SetScrollSizes(m_width, m_height);
}

void CGrInfoView::OnUpdate(CView*, int hint, CObject* hintObject) {
    const auto* h = dynamic_cast<CVorelUpdateHint*>(hintObject);
    // The hint carries the options that changed; comparing them with this tree's keeps a change to
    // another tree from redrawing this legend.
    const bool mine = hint == UpdateCode::DisplayOptionsChanged && h && m_tree &&
                      h->m_options == m_tree->getTreePreferences();
    if (hint == UpdateCode::FontsChanged || mine)
        m_canvas->viewport()->repaint();
    else if (hint == UpdateCode::NamesChanged)
        Refresh();
}

void CGrInfoView::Refresh() {
    m_canvas->viewport()->update();
}

CGrInfoView::Picture CGrInfoView::LayOut() const {
    Picture picture;
    if (!m_tree) return picture;
    const QFont font = m_grapher ? m_grapher->getLabelFont().toQFont() : this->font();
    Lines lines(font, m_canvas->viewport(), picture);
    const CaptionLegend::Captions captions = CaptionLegend::Captions::Load();
    bool drawn = false;
    if (const auto chart = CaptionLegend::ChartColours(*m_tree, captions)) {
        drawBlock(lines, *chart);
        drawn = true;
    }
    if (const auto nodes = CaptionLegend::NodeColours(*m_tree, captions)) {
        if (drawn) {
            lines.position() += 5;
            lines.Rule();
            lines.position() += 5;
        }
        drawBlock(lines, *nodes);
        drawn = true;
    }
    // With neither block there is still one line of text, so a laid out picture has a height above
    // 0. Paint depends on this to recognise its first painting.
    if (!drawn) lines.Line(0, captions.noCaption);
    return picture;
}

void CGrInfoView::Paint(QPainter& painter) {
    if (!m_tree) return;
    const int oldWidth = m_width;
    const int oldHeight = m_height;
    const Picture picture = LayOut();
    // These must be the same fonts LayOut measured with, since each text is drawn into the
    // rectangle measured for it.
    const QFont font = m_grapher ? m_grapher->getLabelFont().toQFont() : this->font();
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    const QColor text = palette().color(QPalette::Text);
    for (const Item& item : picture.items) {
        switch (item.kind) {
        case Item::Text:
        case Item::Title:
            painter.setFont(item.kind == Item::Title ? bold : font);
            painter.setPen(text);
            painter.drawText(item.rect, Qt::AlignLeft | Qt::AlignTop, item.text);
            break;
        case Item::Box:
            painter.fillRect(item.rect, KVToQColor(item.colour));
            break;
        case Item::FrameBox:
            painter.setPen(Qt::black);
            painter.setBrush(Qt::NoBrush);
            // The outline of drawRect reaches one pixel past the rectangle's width and height, so
            // it is reduced by one to cover the same pixels as a filled box.
            painter.drawRect(item.rect.adjusted(0, 0, -1, -1));
            break;
        case Item::Rule:
            painter.setPen(Qt::black);
            painter.drawLine(0, item.rect.top(), item.rect.right(), item.rect.top());
            break;
        }
    }
    m_width = picture.width;
    m_height = picture.height;
    const bool changed = m_width != oldWidth || m_height != oldHeight;
    // The extent 0 by 0 means nothing has been painted yet, and KeepPlacement makes it 1 by 0.
    // Once a picture is painted its height is above 0, so later paintings match neither case.
    const bool first = oldWidth == 0 && oldHeight == 0;
    // A window given its stored placement keeps it at its first painting.
    const bool kept = oldWidth == 1 && oldHeight == 0;
    if (!changed && !first) return;
    // Sizes change after the painting, not inside it.
    QMetaObject::invokeMethod(
        this,
        [this, first, kept] {
            // The sizes are read when the call runs, while first and kept hold what was true at
            // the painting. With the view as context object, the call is dropped if the view is
            // destroyed before.
            m_canvas->SetScrollSizes(m_width, m_height);
            if (!kept) FitFrame(first);
        },
        Qt::QueuedConnection);
}

void CGrInfoView::FitFrame(bool first) {
    QWidget* frame = Frame();
    if (!frame) return;
    QRect area = OwnerWorkArea(frame);
    if (area.isEmpty()) {
        const QScreen* screen =
            frame->screen() ? frame->screen() : QGuiApplication::primaryScreen();
        area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    }
    // Wide enough to read its title (bold in most window managers) beside the window's icon
    // and buttons, never wider than half the area.
    const int titleBar = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    QFont bold = frame->font();
    bold.setBold(true);
    // With a legend 150 wide, a title 120 wide and a title bar of 24, this gives 120 + 144 = 264,
    // which wins over 150 + 18 = 168.
    const int titled = QFontMetrics(bold).horizontalAdvance(frame->windowTitle()) + 6 * titleBar;
    const int width = std::min(std::max(m_width + 18, titled), area.width() / 2);
    const int height = std::min(area.height() * 2 / 3, m_height + 30);
    if (first) {
        frame->setGeometry(area.left() + 20, area.top() + 100, width, height);
    } else {
        // New colours make the legend longer: the window grows with it, keeping its place.
        const QSize content(std::min(m_width + 18, area.width() / 2), height);
        // Each side takes the larger of the present and the needed size, so a shorter legend does
        // not shrink the window here.
        const QSize grown(std::max(frame->width(), content.width()),
                          std::max(frame->height(), content.height()));
        if (grown != frame->size()) frame->resize(grown);
    }
    KeepInsideWorkArea(frame);
}
