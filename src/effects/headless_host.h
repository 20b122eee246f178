#pragma once
// The windows' services as plain data, for tests and the benchmark: every slider, option and
// flag can be set, progress calls are recorded, and a cancel can be raised at a chosen poll.
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "effects/effect_context.h"

namespace limnara {

class HeadlessHost;

class HeadlessMainWindow : public MainWindowServices {
 public:
  explicit HeadlessMainWindow(HeadlessHost& host) : host_(host) {}

  Bitmap source;  // Image1
  Bitmap result;  // Image2
  Bitmap image3, image4, watercolorTexture, impastoTexture, pencilImage, brushImage;
  int stopPercent = 100;
  std::string caption;
  int progressBegins = 0, progressEnds = 0, stopHandlerCalls = 0, resultRefreshes = 0;
  std::vector<int> progressPositions;
  bool displayRunning = false;
  // Whether a partial result asked for now would show. Tests keep the default, so that the
  // routines' display steps run; a run from the shell shows nothing until it ends.
  bool partialResultDue = true;
  // Runs in place of the plain Finalize when set (frames and text).
  std::function<void(EffectContext&)> finalizeHook;
  // Runs at each refresh of the result pane when set (to see what each display shows).
  std::function<void()> refreshHook;

  Bitmap& Image1() override { return source; }
  Bitmap& Image2() override { return result; }
  void RefreshImage2() override {
    ++resultRefreshes;
    if (refreshHook) refreshHook();
  }
  bool PartialResultDue() const override { return partialResultDue; }
  Bitmap& Image3() override { return image3; }
  Bitmap& Image4() override { return image4; }
  Bitmap& WatercolorTexture() override { return watercolorTexture; }
  Bitmap& ImpastoTexture() override { return impastoTexture; }
  Bitmap& PencilImage() override { return pencilImage; }
  Bitmap& BrushImage() override { return brushImage; }
  void ProgressBegin() override;
  void ProgressEnd() override;
  void ProgressShow(int position) override;
  int StopPercent() const override { return stopPercent; }
  void PercentTimerTimer() override;
  void SetCaption(const std::string& text) override { caption = text; }
  void Finalize() override;

 private:
  HeadlessHost& host_;
};

class HeadlessParamsWindow : public ParamsWindowServices {
 public:
  explicit HeadlessParamsWindow(HeadlessHost& host);

  bool visible = false;
  std::array<int, 6> positions{};  // by TrackBar number 1..5
  std::string label6, label7;      // empty: the slider's position as text
  bool softenEdges = false, texture = false, customBrush = false, x2Strokes = false, x2Painting10 = false;
  int textureStrength = 0;
  Bitmap preview;  // Image2, 200 x 200
  std::vector<std::pair<TrackBar, int>> sliderMoves;
  int previewRefreshes = 0;
  bool previewPaintDue = true;

  // The five sliders in slot order TB1, TB2, TB5, TB3, TB4.
  void SetSlots(const std::array<int, 5>& values);

  bool Visible() const override { return visible; }
  void Show() override { visible = true; }
  int Position(TrackBar bar) const override { return positions[static_cast<int>(bar)]; }
  void SetPosition(TrackBar bar, int position) override;
  std::string Label6Caption() const override;
  std::string Label7Caption() const override;
  bool CheckBox2() const override { return softenEdges; }
  bool CheckBox3() const override { return texture; }
  bool CheckBox5() const override { return customBrush; }
  bool CheckBox6() const override { return x2Strokes; }
  bool CheckBox8() const override { return x2Painting10; }
  int ComboBox2() const override { return textureStrength; }
  Bitmap& Image2() override { return preview; }
  void RefreshImage2() override { ++previewRefreshes; }
  bool PreviewPaintDue() const override { return previewPaintDue; }

 private:
  HeadlessHost& host_;
};

class HeadlessBatchWindow : public BatchServices {
 public:
  bool visible = false;
  bool Visible() const override { return visible; }
};

class HeadlessRepository : public RepositoryServices {
 public:
  Bitmap& Picture(RepositoryPicture which) override { return pictures[static_cast<int>(which)]; }
  std::array<Bitmap, static_cast<int>(RepositoryPicture::Count)> pictures;
};

class HeadlessApplication : public ApplicationServices {
 public:
  explicit HeadlessApplication(HeadlessHost& host) : host_(host) {}
  // ProcessMessages raises the cancel request at this poll (1 = the first), -1 never.
  int cancelAtPoll = -1;
  int polls = 0;
  std::vector<std::string> messages;
  void ProcessMessages() override;
  void ShowMessage(const std::string& text) override { messages.push_back(text); }

 private:
  HeadlessHost& host_;
};

class HeadlessHost {
 public:
  HeadlessHost();
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  HeadlessMainWindow form1{*this};
  HeadlessParamsWindow form4{*this};
  HeadlessBatchWindow form2;
  HeadlessRepository repository;
  HeadlessApplication application{*this};
  // The answer to "Do you really wish to stop the process?".
  bool confirmStop = true;
  // Set when the cancel command asked for the drawing-parameters window to come back.
  bool showParamsRequested = false;

  EffectContext& Context() { return ctx_; }

  // The cancel command: asks unless a batch runs, then stops or goes on.
  void CancelOperation();
  // Copies paper tile 0..9 of the texture sheet into the main window's Image4.
  void ChoosePaperTile(int index);
  // Whether the program's generated pictures were found (stand-ins are used otherwise).
  bool ProgramPicturesLoaded() const { return picturesLoaded_; }

 private:
  void LoadPictures();

  EffectContext ctx_;
  bool picturesLoaded_ = false;
};

}  // namespace limnara
