#pragma once
// The pictures that travel with the program (brush sheets, pencil and paper textures, the old
// paper, the picture frames), drawn by our own generator at build time into one folder.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/bitmap.h"

namespace limnara {

struct ProgramPictureInfo {
  std::string_view fileName;
  int width;
  int height;
  bool alpha;  // a PNG with an alpha channel, read into 32 bits
};

namespace pictures {
constexpr ProgramPictureInfo PaperTiles{"paper_tiles.jpg", 1280, 512, false};
constexpr ProgramPictureInfo HatchTiles{"hatch_tiles.jpg", 300, 600, false};
constexpr ProgramPictureInfo BrushCells{"brush_cells.jpg", 1250, 2000, false};
constexpr ProgramPictureInfo PencilStroke{"pencil_stroke.png", 100, 100, false};
constexpr ProgramPictureInfo PencilStroke2{"pencil_stroke2.png", 100, 100, false};
constexpr ProgramPictureInfo PencilShadings{"pencil_shadings.jpg", 1280, 410, false};
constexpr ProgramPictureInfo OldPaper{"old_paper.jpg", 1452, 1032, false};
constexpr ProgramPictureInfo PaintBrushSim{"paint_brush_sim.png", 80, 80, true};
constexpr ProgramPictureInfo PaintBrushSim2{"paint_brush_sim2.png", 54, 56, true};
constexpr ProgramPictureInfo PaintBrushSim3{"paint_brush_sim3.png", 38, 39, true};
constexpr ProgramPictureInfo Painting4Brush{"painting4_brush.png", 255, 180, true};
constexpr ProgramPictureInfo Painting4Brush1{"painting4_brush1.png", 255, 180, true};
constexpr ProgramPictureInfo Painting4Brush2{"painting4_brush2.png", 167, 81, true};
constexpr ProgramPictureInfo Painting4Brush3{"painting4_brush3.png", 255, 145, true};
constexpr ProgramPictureInfo PaintBrush3D{"paint_brush_3d.png", 94, 95, true};
constexpr ProgramPictureInfo PencilTexture{"pencil_texture.jpg", 512, 166, false};
constexpr ProgramPictureInfo WatercolorTexture{"watercolor_texture.jpg", 1024, 768, false};
constexpr ProgramPictureInfo ImpastoTexture{"impasto_texture.jpg", 1024, 768, false};
constexpr ProgramPictureInfo PastelStroke{"pastel_stroke.jpg", 500, 500, false};
// Empty picture frames around a white opening, landscape.
constexpr ProgramPictureInfo Frame1{"frame1.jpg", 1500, 1125, false};    // plain black
constexpr ProgramPictureInfo Frame2{"frame2.jpg", 1500, 1125, false};    // ornate silver
constexpr ProgramPictureInfo Frame3{"frame3.jpg", 1500, 1125, false};    // red with a gold inner edge
constexpr ProgramPictureInfo Frame4{"frame4.jpg", 1500, 1125, false};    // dark wood
constexpr ProgramPictureInfo Frame5{"frame5.jpg", 1500, 1125, false};    // ornate gold
constexpr ProgramPictureInfo Frame6{"frame6.jpg", 2551, 1945, false};    // grey board, white flourishes, off centre
constexpr ProgramPictureInfo Frame7{"frame7.jpg", 892, 600, false};      // rough black brush edge
constexpr ProgramPictureInfo Frame8{"frame8.jpg", 799, 598, false};      // bevelled silver
constexpr ProgramPictureInfo Frame10{"frame10.jpg", 1800, 1453, false};  // gilded ornament
constexpr ProgramPictureInfo Frame11{"frame11.jpg", 1796, 1496, false};  // dark red wood
constexpr ProgramPictureInfo Frame12{"frame12.jpg", 1800, 1475, false};  // blue wood, grey inner moulding
constexpr ProgramPictureInfo Frame13{"frame13.jpg", 1800, 1514, false};  // patterned copper
constexpr ProgramPictureInfo Frame14{"frame14.jpg", 1800, 1466, false};  // mahogany

inline constexpr std::array kAll{PaperTiles,      HatchTiles,      BrushCells,      PencilStroke,   PencilStroke2,
                          PencilShadings,  OldPaper,        PaintBrushSim,   PaintBrushSim2, PaintBrushSim3,
                          Painting4Brush,  Painting4Brush1, Painting4Brush2, Painting4Brush3, PaintBrush3D,
                          PencilTexture,   WatercolorTexture, ImpastoTexture, PastelStroke,   Frame1,
                          Frame2,          Frame3,          Frame4,          Frame5,         Frame6,
                          Frame7,          Frame8,          Frame10,         Frame11,        Frame12,
                          Frame13,         Frame14};

// The windows' own pictures, in colour with their shape in the alpha channel: the frames of
// the busy animation one under the other, the gloss over the toolbar's left and right part in
// each look (Charcoal, Slate, Obsidian), and the effect list's arrow in each look.
constexpr int kBusyFrameCount = 20;
constexpr int kBusyFrameWidth = 220;
constexpr int kBusyFrameHeight = 15;
constexpr ProgramPictureInfo BusyFrames{"busy_frames.png", kBusyFrameWidth, kBusyFrameHeight * kBusyFrameCount, true};
constexpr ProgramPictureInfo Reflection1{"reflection1.png", 536, 24, true};
constexpr ProgramPictureInfo Reflection2{"reflection2.png", 116, 24, true};
constexpr ProgramPictureInfo Reflection3{"reflection3.png", 536, 24, true};
constexpr ProgramPictureInfo Reflection4{"reflection4.png", 116, 24, true};
constexpr ProgramPictureInfo Reflection5{"reflection5.png", 536, 24, true};
constexpr ProgramPictureInfo Reflection6{"reflection6.png", 116, 24, true};
constexpr ProgramPictureInfo ListArrowCharcoal{"list_arrow_charcoal.png", 17, 19, true};
constexpr ProgramPictureInfo ListArrowSlate{"list_arrow_slate.png", 17, 19, true};
constexpr ProgramPictureInfo ListArrowObsidian{"list_arrow_obsidian.png", 17, 19, true};
inline constexpr std::array ToolbarReflections{Reflection1, Reflection2, Reflection3,
                                               Reflection4, Reflection5, Reflection6};
inline constexpr std::array ListArrows{ListArrowCharcoal, ListArrowSlate, ListArrowObsidian};
inline constexpr std::array kWindowPictures{BusyFrames,  Reflection1, Reflection2,       Reflection3,    Reflection4,
                                            Reflection5, Reflection6, ListArrowCharcoal, ListArrowSlate,
                                            ListArrowObsidian};

// The program's icon at the sizes of the desktop's icon themes, the same drawing at each size.
constexpr ProgramPictureInfo Icon16{"icon16.png", 16, 16, true};
constexpr ProgramPictureInfo Icon24{"icon24.png", 24, 24, true};
constexpr ProgramPictureInfo Icon32{"icon32.png", 32, 32, true};
constexpr ProgramPictureInfo Icon48{"icon48.png", 48, 48, true};
constexpr ProgramPictureInfo Icon64{"icon64.png", 64, 64, true};
constexpr ProgramPictureInfo Icon128{"icon128.png", 128, 128, true};
constexpr ProgramPictureInfo Icon256{"icon256.png", 256, 256, true};
inline constexpr std::array kIcons{Icon16, Icon24, Icon32, Icon48, Icon64, Icon128, Icon256};
}  // namespace pictures

// Where they are looked for, in order: $LIMNARA_PICTURES alone when it is set; else the
// installed folder beside the given executable (../share/limnara/pictures from its bin/),
// then the folder the build wrote.
std::vector<std::filesystem::path> ProgramPicturesSearchPath(const std::filesystem::path& executable);
// The program file of this process, empty when the system does not tell.
std::filesystem::path RunningExecutable();
// The first folder of the search path that holds them, else the first one looked at.
std::filesystem::path ProgramPicturesFolder();
// Empty when the pictures are found; else one sentence for the user naming every folder
// that was looked in.
std::string MissingProgramPicturesMessage();
bool ProgramPictureExists(const ProgramPictureInfo& info);
// Reads one of them (24 bits, or 32 with alpha); throws PictureError when missing or broken.
Bitmap LoadProgramPicture(const ProgramPictureInfo& info);
// The picture when it exists, else a plain stand-in of its size and format.
Bitmap LoadProgramPictureOrStandIn(const ProgramPictureInfo& info, bool& found);

}  // namespace limnara
