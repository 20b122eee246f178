/*
 * Stands in for the windows during an effect run, turning progress, polls and slider moves into
 * counters and lists a test can read afterwards. Cancels meet in one flag, form2.CancelRequested,
 * which the progress marker, a chosen poll, a slider move or the cancel command can set. The host
 * owns the windows and the context that effects receive, and fills the pictures in its
 * constructor, so a run can start as soon as the host exists.
 */
#include "effects/headless_host.h"

#include <algorithm>

#include "effects/effect_runtime.h"
#include "effects/program_pictures.h"

namespace limnara {

void HeadlessMainWindow::RefreshImage2() {
  ++resultRefreshes;
  if (resultPaintIntervalMs > 0) lastResultPaint_ = std::chrono::steady_clock::now();
}

// With an interval of 500, a refresh stamps the clock and further partial results are refused
// until 500 ms have passed; zero or less lifts the limit.
bool HeadlessMainWindow::PartialResultDue() const {
  return resultPaintIntervalMs <= 0 ||
         std::chrono::steady_clock::now() - lastResultPaint_ >= std::chrono::milliseconds(resultPaintIntervalMs);
}

void HeadlessMainWindow::ProgressBegin() {
  ++progressBegins;
  displayRunning = true;
}

void HeadlessMainWindow::ProgressEnd() {
  ++progressEnds;
  displayRunning = false;
}

void HeadlessMainWindow::ProgressShow(int position) {
  // The base class goes first because ShownPercent is read back next: the list holds the
  // percentages shown, not the raw positions.
  MainWindowServices::ProgressShow(position);
  progressPositions.push_back(ShownPercent());
}

void HeadlessMainWindow::PercentTimerTimer() {
  ++stopHandlerCalls;
  if (ShownPercent() == 100) return;  // the label reads "100%": the marker at 100 never stops
  if (ShownPercent() >= stopPercent) {
    // Raised before the question is put; CancelOperation takes it back when the answer is no.
    host_.form2.CancelRequested = true;
    host_.CancelOperation();
  }
}

void HeadlessMainWindow::Finalize() {
  EffectContext& ctx = host_.Context();
  // A hook replaces everything below, including the clearing of Running, so it has to leave the
  // window's state complete itself.
  if (finalizeHook) {
    finalizeHook(ctx);
    return;
  }
  if (ctx.Form2.CancelRequested) {
    // A cancelled run reports the source's size but leaves the result bitmap uncropped.
    ResultWidth = source.Width();
    ResultHeight = source.Height();
    ReportProgress(ctx, 100, 100, 1, 1);
  } else {
    // Cut the result back to the source's size around its centre.
    if (result.Width() != source.Width() || result.Height() != source.Height()) {
      // A 140 x 120 result of a 100 x 100 source gives dx = 20 and dy = 10.
      const int dx = (result.Width() - source.Width()) / 2, dy = (result.Height() - source.Height()) / 2;
      Bitmap cut(source.Width(), source.Height());
      cut.canvas().BitBlt(0, 0, cut.Width(), cut.Height(), result, dx, dy);
      result = std::move(cut);
    }
    ResultWidth = result.Width();
    ResultHeight = result.Height();
    if (!host_.form2.visible) ShowParamsAgain = true;
  }
  Running = false;
}

HeadlessParamsWindow::HeadlessParamsWindow(HeadlessHost& host) : preview(200, 200), host_(host) {}

void HeadlessParamsWindow::SetSlots(const std::array<int, 5>& values) {
  // Writes the positions directly, so setting up a run records no slider move and raises no
  // cancel, unlike SetPosition. The third value lands in TB5, not TB3.
  for (int i = 0; i < 5; ++i) positions[static_cast<int>(kSlotOrder[i])] = values[i];
}

void HeadlessParamsWindow::SetPosition(TrackBar bar, int position) {
  int& slot = positions[static_cast<int>(bar)];
  // Setting the position a slider already has is no change: it is not recorded and does not stop a
  // preview.
  if (slot == position) return;
  slot = position;
  sliderMoves.emplace_back(bar, position);
  // The change handler, with the mouse button up, restarts the preview: in preview mode that
  // stops the routine at its next poll. A full run is not stopped by its own slider moves.
  if (visible) host_.form2.CancelRequested = true;
}

std::string HeadlessParamsWindow::Label6Caption() const {
  return label6.empty() ? std::to_string(Position(TrackBar::TB2)) : label6;
}

std::string HeadlessParamsWindow::Label7Caption() const {
  return label7.empty() ? std::to_string(Position(TrackBar::TB5)) : label7;
}

void HeadlessApplication::ProcessMessages() {
  ++polls;
  // Tested for equality after counting, so the request is raised at one poll only; a number
  // already passed has no effect.
  if (polls == cancelAtPoll) host_.form2.CancelRequested = true;
}

// The context is bound to members declared before it, so they are constructed by then;
// LoadPictures needs the finished context for the paint textures.
HeadlessHost::HeadlessHost() : ctx_{form1, form4, form2, repository, application} {
  LoadPictures();
}

void HeadlessHost::CancelOperation() {
  if (form2.visible || confirmStop) {
    form2.CancelRequested = true;
    ReportProgress(ctx_, 101, 100, 1, 1);
    if (!form2.visible) showParamsRequested = true;
  } else {
    // A refusal withdraws the request and moves the marker to 100, where PercentTimerTimer no
    // longer stops, so the same run is not asked again at its next tick.
    form2.CancelRequested = false;
    form1.stopPercent = 100;
  }
}

void HeadlessHost::ChoosePaperTile(int index) {
  form1.image4.SetSize(256, 256);
  // The sheet has five tiles to a row: index 7 is column 2, row 1.
  CopyImageListCell(repository.Picture(RepositoryPicture::Form4ImageList1), form1.image4, 256, 256, index % 5,
                    index / 5);
}

void HeadlessHost::LoadPictures() {
  bool all = true;
  auto load = [&all](const ProgramPictureInfo& info) {
    bool found = false;
    Bitmap bmp = LoadProgramPictureOrStandIn(info, found);
    // One picture not found keeps this false for good, yet the remaining ones are still loaded.
    all = all && found;
    return bmp;
  };
  using R = RepositoryPicture;
  auto& repo = repository.pictures;
  repo[static_cast<int>(R::Form4ImageList1)] = load(pictures::PaperTiles);
  repo[static_cast<int>(R::Form1ImageList1)] = load(pictures::HatchTiles);
  repo[static_cast<int>(R::Form1ImageList2)] = load(pictures::BrushCells);
  repo[static_cast<int>(R::PencilStroke)] = load(pictures::PencilStroke);
  repo[static_cast<int>(R::PencilStroke2)] = load(pictures::PencilStroke2);
  repo[static_cast<int>(R::RepositoryPencilImageList)] = load(pictures::PencilShadings);
  repo[static_cast<int>(R::Image1)] = load(pictures::OldPaper);
  repo[static_cast<int>(R::PaintBrushSim)] = load(pictures::PaintBrushSim);
  repo[static_cast<int>(R::PaintBrushSim2)] = load(pictures::PaintBrushSim2);
  repo[static_cast<int>(R::PaintBrushSim3)] = load(pictures::PaintBrushSim3);
  repo[static_cast<int>(R::Painting4Brush)] = load(pictures::Painting4Brush);
  repo[static_cast<int>(R::Painting4Brush1)] = load(pictures::Painting4Brush1);
  repo[static_cast<int>(R::Painting4Brush2)] = load(pictures::Painting4Brush2);
  repo[static_cast<int>(R::Painting4Brush3)] = load(pictures::Painting4Brush3);
  repo[static_cast<int>(R::PaintBrush3D)] = load(pictures::PaintBrush3D);
  // A copy of the entry just filled, so it has to come after it.
  repo[static_cast<int>(R::StandardPaintBrush3D)] = repo[static_cast<int>(R::PaintBrush3D)];
  form1.image3 = load(pictures::PencilTexture);
  form1.watercolorTexture = load(pictures::WatercolorTexture);
  form1.impastoTexture = load(pictures::ImpastoTexture);
  form1.pencilImage = load(pictures::PastelStroke);
  form1.brushImage.SetSize(250, 250);
  picturesLoaded_ = all;
  // Cuts from the paper sheet, which must already be in the repository.
  ChoosePaperTile(0);
  if (!PaintTexturesLoaded()) {
    LoadPaintTextures(ctx_);
    // Polls made while the textures load are forgotten, so cancelAtPoll counts from the first poll
    // after construction.
    application.polls = 0;
  }
}

}  // namespace limnara
