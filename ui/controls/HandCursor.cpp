// The built-in hand cursor: a white pointing hand with a black outline, index finger up.
#include "HandCursor.h"

namespace {
// 18 x 22 in the top-left of the cursor: 'X' black, 'o' white, anything else transparent.
const char* const handPicture[22] = {
    ".....XX...........",
    "....XooX..........",
    "....XooX..........",
    "....XooX..........",
    "....XooX..........",
    "....XooXXX........",
    "....XooXooXXX.....",
    "....XooXooXooXX...",
    "....XooXooXooXoX..",
    "XXX.XooXooXooXooX.",
    "XooXXooooooooXooX.",
    "XoooXoooooooooooX.",
    ".XooXoooooooooooX.",
    "..XoXoooooooooooX.",
    "..XoooooooooooooX.",
    "...XooooooooooooX.",
    "...XoooooooooooX..",
    "....XooooooooooX..",
    "....XoooooooooX...",
    ".....XooooooooX...",
    ".....XooooooooX...",
    ".....XXXXXXXXXX...",
};
}

HCURSOR CreateBuiltInHandCursor()
{
    BYTE andPlane[32 * 4];
    BYTE xorPlane[32 * 4];
    for (int i = 0; i < 32 * 4; ++i) {
        andPlane[i] = 0xFF;
        xorPlane[i] = 0x00;
    }
    for (int y = 0; y < 22; ++y) {
        for (int x = 0; x < 18; ++x) {
            char pixel = handPicture[y][x];
            if (pixel != 'X' && pixel != 'o')
                continue;
            BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
            andPlane[y * 4 + x / 8] = static_cast<BYTE>(andPlane[y * 4 + x / 8] & ~bit);
            if (pixel == 'o')
                xorPlane[y * 4 + x / 8] = static_cast<BYTE>(xorPlane[y * 4 + x / 8] | bit);
        }
    }
    return ::CreateCursor(::GetModuleHandleA(nullptr), 6, 0, 32, 32, andPlane, xorPlane);
}
