// CHeaderCtrl: the owner-draw hook of the plain header.
#include "HeaderCtrl.h"

void CHeaderCtrl::DrawItem(DRAWITEMSTRUCT*)
{
}
