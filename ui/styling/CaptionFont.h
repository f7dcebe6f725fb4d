// The description of a skinned dialog's caption font and caption metrics.
#pragma once

struct CaptionFontSpec {
    char faceName[32];
    int pointSize;
    int bold;          // non-zero: weight 700, else 400
    int italic;        // low byte used
    int underline;     // low byte used
    int fixedHeight;   // dialog units; 0 = from the text's height
    int spacing;       // dialog units added to the text's height
    int margin;        // dialog units between the bar's edge and the text
    unsigned format;   // DrawText flags of the caption
};

// Bold 8-point Arial, 3 units of spacing and margin, single line, vertically centred.
extern const CaptionFontSpec defaultCaptionFontSpec;
