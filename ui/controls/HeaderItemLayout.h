// How one header cell shares its width among image, bitmap, text and sort arrow.
#pragma once

#include <windows.h>

// The four parts of a cell. Each draws itself in the horizontal space [left, right) it is
// given and returns the width it used, 0 when it drew nothing.
class IHeaderItemParts {
public:
    virtual int Image(int left, int right) = 0;
    virtual int Bitmap(int left, int right, bool atRight) = 0;
    // justify is the cell's HDF_LEFT, HDF_RIGHT or HDF_CENTER.
    virtual int Text(int left, int right, int justify) = 0;
    virtual int Arrow(int left, int right, bool atRight) = 0;

protected:
    ~IHeaderItemParts() = default;
};

struct HeaderItemMetrics {
    int spacing;     // gap between parts
    int arrowWidth;  // width of the sort arrow's box
};

// Lays the parts out from the left and right edges of content after the format's
// justification and calls them in drawing order. Justifications other than left, right and
// centre draw nothing; a cell asking for an image that cannot be drawn shows nothing more.
void LayOutHeaderItem(const RECT& content, int format, bool isSortColumn,
                      const HeaderItemMetrics& metrics, IHeaderItemParts& parts);
