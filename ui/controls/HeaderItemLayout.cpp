// The left, right and centred arrangements of a header cell.
#include "HeaderItemLayout.h"

#include <commctrl.h>

// Narrows the free span from left to right as each part reports the width it used, so the order of
// calls decides who gets space first. Left-aligned cells place text, arrow and bitmap one after
// another; the other two fix bitmap and arrow at the right edge and give the text what remains.
void LayOutHeaderItem(const RECT& content, int format, bool isSortColumn,
                      const HeaderItemMetrics& metrics, IHeaderItemParts& parts)
{
    const int spacing = metrics.spacing;
    const int arrowSpace = metrics.arrowWidth + spacing;
    const bool wantsImage = (format & HDF_IMAGE) != 0;
    const bool bitmapOnRight = (format & HDF_BITMAP_ON_RIGHT) != 0;
    int left = static_cast<int>(content.left);
    int right = static_cast<int>(content.right);
    // A part that drew nothing leaves no gap either.
    auto advance = [&](int width) {
        if (width > 0)
            left += width + spacing;
    };

    switch (format & HDF_JUSTIFYMASK) {
    case HDF_LEFT: {
        int image = parts.Image(left, right);
        advance(image);
        if (wantsImage && image == 0)
            return;
        // Holds back room for the arrow: with right at 100, spacing 4 and an arrow of 9, the text
        // ends by 87.
        advance(parts.Text(left, isSortColumn ? right - arrowSpace : right, HDF_LEFT));
        if (isSortColumn)
            left += parts.Arrow(left, right, false) + spacing;
        parts.Bitmap(left, right, true);
        return;
    }
    case HDF_RIGHT: {
        if (!bitmapOnRight)
            advance(parts.Bitmap(left, right, false));
        int image = parts.Image(left, right);
        advance(image);
        if (wantsImage && image == 0)
            return;
        // Moves left only for a while, so that the bitmap is refused if it would leave no room for
        // the arrow. With content 0 to 100, spacing 4, arrow 9 and bitmap 30, the bitmap takes 70
        // to 100, the arrow 57 to 66, and the text gets 0 to 49.
        if (isSortColumn && bitmapOnRight)
            left += arrowSpace;
        if (bitmapOnRight) {
            int bitmap = parts.Bitmap(left, right, true);
            if (bitmap > 0)
                right -= bitmap + spacing;
        }
        if (isSortColumn) {
            if (bitmapOnRight)
                left -= arrowSpace;
            right -= parts.Arrow(left, right, true) + 2 * spacing;
        }
        parts.Text(left, right, HDF_RIGHT);
        return;
    }
    case HDF_CENTER: {
        int image = parts.Image(left, right);
        advance(image);
        if (wantsImage && image == 0)
            return;
        // Reserves the arrow's room during the bitmap call, as in the right-aligned case.
        if (isSortColumn)
            left += arrowSpace;
        int bitmap = parts.Bitmap(left, right, true);
        if (bitmap > 0)
            right -= bitmap + spacing;
        if (isSortColumn) {
            left -= arrowSpace;
            right -= parts.Arrow(left, right, true) + 2 * spacing;
        }
        parts.Text(left, right, HDF_CENTER);
        return;
    }
    default:
        return;
    }
}
