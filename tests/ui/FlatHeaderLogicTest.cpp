// The header's rules without a window: where a dropped column lands, how a cell shares its
// width among its parts, and the outline of the drop marker.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ColumnOrder.h"
#include "DropMarkerShape.h"
#include "HeaderItemLayout.h"

namespace {

struct DropCase {
    std::vector<int> order;
    int dragged;
    int slot;
    std::vector<int> expected;
};

class ColumnDrop : public testing::TestWithParam<DropCase> {};

TEST_P(ColumnDrop, LandsJustLeftOfTheSlot)
{
    const DropCase& c = GetParam();
    EXPECT_EQ(OrderAfterDrop(c.order, c.dragged, c.slot), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ColumnDrop, testing::Values(
    // column 0 of three dropped in the right half of column 2 (slot 3)
    DropCase{{0, 1, 2}, 0, 3, {1, 2, 0}},
    // column 2 dropped in the left half of column 0 (slot 0)
    DropCase{{0, 1, 2}, 2, 0, {2, 0, 1}},
    // the dragged column's own gaps change nothing
    DropCase{{0, 1, 2}, 1, 1, {0, 1, 2}},
    DropCase{{0, 1, 2}, 1, 2, {0, 1, 2}},
    DropCase{{0, 1, 2}, 0, 0, {0, 1, 2}},
    DropCase{{0, 1, 2}, 2, 3, {0, 1, 2}},
    // one step to either side
    DropCase{{0, 1, 2}, 0, 2, {1, 0, 2}},
    DropCase{{0, 1, 2}, 2, 1, {0, 2, 1}},
    // an order that is already shuffled moves items, not positions
    DropCase{{3, 0, 2, 1}, 1, 4, {3, 2, 1, 0}},
    DropCase{{3, 0, 2, 1}, 3, 1, {3, 1, 0, 2}},
    // slots and positions outside the order leave it alone
    DropCase{{0, 1, 2}, 0, 4, {0, 1, 2}},
    DropCase{{0, 1, 2}, 0, -1, {0, 1, 2}},
    DropCase{{0, 1, 2}, 3, 0, {0, 1, 2}},
    DropCase{{}, 0, 0, {}},
    DropCase{{5}, 0, 1, {5}}));

// Records the space each part was given and answers with a fixed width per part.
struct RecordingParts : IHeaderItemParts {
    int imageWidth = 0, bitmapWidth = 0, textWidth = 0, arrowWidth = 0;
    std::vector<std::string> calls;

    int Record(const char* name, int left, int right, int width)
    {
        calls.push_back(std::string(name) + " " + std::to_string(left) + "," + std::to_string(right));
        return width;
    }
    int Image(int left, int right) override { return Record("image", left, right, imageWidth); }
    int Bitmap(int left, int right, bool atRight) override
    {
        return Record(atRight ? "bitmap>" : "bitmap<", left, right, bitmapWidth);
    }
    int Text(int left, int right, int justify) override
    {
        const char* name = justify == HDF_LEFT ? "text<" : justify == HDF_RIGHT ? "text>" : "text=";
        return Record(name, left, right, textWidth);
    }
    int Arrow(int left, int right, bool atRight) override
    {
        return Record(atRight ? "arrow>" : "arrow<", left, right, arrowWidth);
    }
};

struct LayoutCase {
    const char* name;
    int format;
    bool sortColumn;
    int image, bitmap, text, arrow;  // widths the parts report
    std::vector<std::string> expected;
};

class CellLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(CellLayout, GivesEachPartItsSpace)
{
    const LayoutCase& c = GetParam();
    RecordingParts parts;
    parts.imageWidth = c.image;
    parts.bitmapWidth = c.bitmap;
    parts.textWidth = c.text;
    parts.arrowWidth = c.arrow;
    const RECT content = {106, 0, 294, 20};  // a 200-pixel cell at 100, less 6 on each side
    LayOutHeaderItem(content, c.format, c.sortColumn, HeaderItemMetrics{6, 8}, parts);
    EXPECT_EQ(parts.calls, c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, CellLayout, testing::Values(
    LayoutCase{"left text then arrow 6 pixels on", HDF_LEFT | HDF_STRING, true, 0, 0, 40, 8,
               {"image 106,294", "text< 106,280", "arrow< 152,294", "bitmap> 166,294"}},
    LayoutCase{"left, not sorted: text takes the whole width", HDF_LEFT | HDF_STRING, false, 0, 0, 40, 8,
               {"image 106,294", "text< 106,294", "bitmap> 152,294"}},
    LayoutCase{"left with image", HDF_LEFT | HDF_IMAGE | HDF_STRING, false, 16, 0, 40, 8,
               {"image 106,294", "text< 128,294", "bitmap> 174,294"}},
    LayoutCase{"an image that cannot be drawn stops the cell", HDF_LEFT | HDF_IMAGE | HDF_STRING, true, 0, 0, 40, 8,
               {"image 106,294"}},
    LayoutCase{"right, bitmap on the left", HDF_RIGHT | HDF_STRING, true, 0, 10, 40, 8,
               {"bitmap< 106,294", "image 122,294", "arrow> 122,294", "text> 122,274"}},
    LayoutCase{"right, bitmap on the right", HDF_RIGHT | HDF_BITMAP_ON_RIGHT | HDF_STRING, true, 0, 10, 40, 8,
               {"image 106,294", "bitmap> 120,294", "arrow> 106,278", "text> 106,258"}},
    LayoutCase{"right, no bitmap drawn", HDF_RIGHT | HDF_BITMAP_ON_RIGHT | HDF_STRING, false, 0, 0, 40, 8,
               {"image 106,294", "bitmap> 106,294", "text> 106,294"}},
    LayoutCase{"centre, sorted, with bitmap", HDF_CENTER | HDF_STRING, true, 0, 10, 40, 8,
               {"image 106,294", "bitmap> 120,294", "arrow> 106,278", "text= 106,258"}},
    LayoutCase{"centre, no arrow drawn keeps the gaps", HDF_CENTER | HDF_STRING, true, 0, 0, 40, 0,
               {"image 106,294", "bitmap> 120,294", "arrow> 106,294", "text= 106,282"}},
    LayoutCase{"justification 3 draws nothing", 3 | HDF_STRING, true, 0, 0, 40, 8, {}}));

TEST(DropMarkerShape, TwoArrowsWithTheirTipsAtTheMarkersMiddleEdges)
{
    const int height = 40;  // a 20-pixel header
    HRGN region = CreateDropMarkerRegion(height);
    ASSERT_NE(region, nullptr);
    RECT box = {};
    EXPECT_EQ(GetRgnBox(region, &box), COMPLEXREGION);
    // The shafts reach both ends; the arrow heads stay inside the marker's width.
    EXPECT_GE(box.left, 0);
    EXPECT_LE(box.right, kDropMarkerWidth);
    EXPECT_GT(box.right - box.left, kDropMarkerWidth - 4);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.bottom, height);
    struct Probe { int x, y; bool inside; };
    const Probe probes[] = {
        {5, 1, true},     // shaft of the top arrow
        {6, 7, true},     // near the top arrow's tip
        {1, 6, false},    // beside the top arrow's tip
        {1, 1, false},    // beside the shaft
        {6, 20, false},   // the middle, where the header shows through
        {6, 32, true},    // near the bottom arrow's tip
        {5, 38, true},    // shaft of the bottom arrow
        {10, 38, false},  // beside the bottom shaft
    };
    for (const Probe& p : probes)
        EXPECT_EQ(PtInRegion(region, p.x, p.y) != FALSE, p.inside) << p.x << "," << p.y;
    DeleteObject(region);
}

}  // namespace
