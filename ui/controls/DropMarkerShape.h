// The outline of the column drop marker: a down arrow above the header and an up arrow below it.
#pragma once

#include <windows.h>

const int kDropMarkerWidth = 12;
// The marker reaches this far beyond the header's height, half above and half below.
const int kDropMarkerOverhang = 20;
const int kDropMarkerPointsPerArrow = 7;

// Fills points with the two arrows of a marker markerHeight tall: first the down-pointing
// arrow at the top, then the up-pointing arrow at the bottom, seven corners each.
void DropMarkerPolygons(int markerHeight, POINT (&points)[2 * kDropMarkerPointsPerArrow]);

// The window region of the marker (both arrows, alternate fill); the caller owns it.
HRGN CreateDropMarkerRegion(int markerHeight);
