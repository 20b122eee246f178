#pragma once
// Each routine draws one of the program's pictures at the size of its entry in
// effects/program_pictures.h; the same call always gives the same pixels.
#include "gfx/bitmap.h"

namespace limnara::picturegen {

// Pencil and ink.
Bitmap DrawPencilTexture();    // graphite density falling from column 0 to 511, strokes along rows
Bitmap DrawHatchTiles();       // 3 x 3 pen hatching tiles, darkest first
Bitmap DrawPencilShadings();   // 5 x 2 diagonal pencil shadings, darkest first
Bitmap DrawPencilStroke();     // straight line through the middle
Bitmap DrawPencilStroke2();    // slightly curved, tapering
Bitmap DrawPastelStroke();     // one broad oil-pastel stroke

// Papers and paint surfaces.
Bitmap DrawPaperTiles();         // ten seamless papers around grey 128
Bitmap DrawOldPaper();           // aged, fibrous, stained letter paper
Bitmap DrawWatercolorTexture();  // grey watercolour wash on cold-pressed paper
Bitmap DrawImpastoTexture();     // grey relief of thick oil paint

// Brushes.
Bitmap DrawBrushCells();  // 38 bristle marks on a 5 x 8 sheet
Bitmap DrawPaintBrushSim(int variant);  // 0, 1, 2: the three speckled blobs
Bitmap DrawPainting4Brush(int variant);  // 0 (custom-brush slot), 1, 2, 3
Bitmap DrawPaintBrush3D();

// Picture frames around a white opening, by the number of their file (frame1 .. frame14; there
// is no 9).
Bitmap DrawFramePicture(int number);

// The windows' pictures; style is 1 (Charcoal), 2 (Slate) or 3 (Obsidian).
Bitmap DrawBusyFrames();
Bitmap DrawToolbarReflection(int style, bool right);
Bitmap DrawListArrow(int style);

// The program's icon, size x size pixels, colour with its shape in the alpha channel.
Bitmap DrawProgramIcon(int size);

}  // namespace limnara::picturegen
