// How a transparent control asks its parent to paint the background under it, without knowing
// the parent's class: the parent (a skinned dialog) implements IBackgroundPainter.
#pragma once

#include <windows.h>

class IBackgroundPainter {
public:
    // Paints the parent's background under screenRect (screen coordinates).
    virtual void PaintBackgroundUnder(const RECT& screenRect) = 0;

protected:
    ~IBackgroundPainter() = default;
};

// Asks the parent of child, when it is one of our windows on this thread and paints
// backgrounds; FALSE when there is no such parent.
BOOL PaintParentBackgroundUnder(HWND child, const RECT& screenRect);
