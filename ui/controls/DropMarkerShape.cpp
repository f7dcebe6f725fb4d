// The drop marker's two arrows and the region made of them.
#include "DropMarkerShape.h"

// Builds the marker region from fixed corner offsets. The lower arrow is placed from the bottom
// edge, so the arrows move apart as the height grows: at height 40 the tips lie at y 9 and y 30.
void DropMarkerPolygons(int markerHeight, POINT (&points)[2 * kDropMarkerPointsPerArrow])
{
    const int h = markerHeight;
    const POINT corners[2 * kDropMarkerPointsPerArrow] = {
        {8, 0}, {8, 4}, {11, 4}, {6, 9}, {1, 4}, {4, 4}, {4, 0},
        {4, h}, {4, h - 4}, {0, h - 4}, {6, h - 10}, {12, h - 4}, {8, h - 4}, {8, h},
    };
    for (int i = 0; i < 2 * kDropMarkerPointsPerArrow; ++i)
        points[i] = corners[i];
}

HRGN CreateDropMarkerRegion(int markerHeight)
{
    POINT points[2 * kDropMarkerPointsPerArrow];
    DropMarkerPolygons(markerHeight, points);
    const INT counts[2] = {kDropMarkerPointsPerArrow, kDropMarkerPointsPerArrow};
    return ::CreatePolyPolygonRgn(points, counts, 2, ALTERNATE);
}
