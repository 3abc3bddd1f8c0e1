#pragma once
// What the caption window of a tree shows, as plain data: the colours of the node charts by
// value of the chart object and the node colours by percentage band, read from the tree's
// display options without changing them. The view lays the blocks out and paints them.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class KVIndTree;
class KVNodeColors;

namespace CaptionLegend {

// One legend row: its colour (0x00BBGGRR) and its text.
struct Row {
    uint32_t colour = 0;
    QString text;
};

// One block: its title, the lines under the title ("Object: ...", "Value: ...") and the rows.
struct Block {
    QString title;
    std::vector<QString> heads;
    std::vector<Row> rows;
};

// The pieces of the caption texts, in the order of their string list.
struct Captions {
    QString alerters, object, value, unknown, chartColors, noCaption;
    static Captions Load();
};

// The colours of the node charts; none when the tree shows no chart or its chart object is not
// a symbolic object of the data base.
std::optional<Block> ChartColours(const KVIndTree& tree, const Captions& captions);
// The node colours ("Alerters"); none without a rule on an object and value of the data base.
std::optional<Block> NodeColours(const KVIndTree& tree, const Captions& captions);

// The bands of a node colouring as its nodes are coloured, in whole percents: each percent
// belongs to the first band holding it, a band that holds none has no row, and neither has a
// band without a colour (its nodes are not coloured).
std::vector<Row> Bands(const KVNodeColors& rule);

} // namespace CaptionLegend
