#include "painting/random_brush_strokes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/geometry.h"
#include "effects/sobel_sketches.h"
#include "effects/tone.h"
#include "gfx/batch_cells.h"
#include "gfx/numeric.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"
#include "painting/brush_mark.h"

namespace limnara {

namespace {

constexpr std::int64_t kMaxBudget = 700'000'000;
// A position search gives up after this many draws without a pixel that still differs
// enough (at least this many, and four per pixel of the picture): a picture that already
// matches its painting everywhere, such as a white one, would otherwise be searched forever.
constexpr std::int64_t kMinFruitlessDraws = 100'000;

// How many positions ahead of the one looked at a position search draws.
constexpr int kSearchAhead = 8;
// Positions drawn ahead of the searches at a time, side by side.
constexpr int kStreamLength = 1 << 15;
// The share of the trials seen lately between two early ends of a batch that a batch holds:
// about an eighth of what is scored is lost that way.
constexpr double kBatchShareOfEnds = 0.25;
// Mark pixels scored between two polls of the windows at the least: about a fiftieth of a
// second of scoring on one core.
constexpr std::size_t kPixelsBetweenPolls = std::size_t{1} << 23;

// Whether the red of each pixel of the painting still differs from the picture's by the
// tolerance or more, one bit a pixel. The position searches look here: a bit of a map that
// mostly stays in the cache in place of a byte of each of two pictures.
class DifferingPixels {
 public:
  DifferingPixels(const std::vector<const std::uint8_t*>& srcRows, const std::vector<std::uint8_t*>& dstRows, int width,
                  int tol)
      : srcRows_(srcRows), dstRows_(dstRows), tol_(tol), words_((std::max(width, 0) + 63) / 64),
        bits_(static_cast<std::size_t>(words_) * srcRows.size(), 0) {
    // Each row has words of its own, so rows can be worked out side by side.
    const int height = static_cast<int>(srcRows.size());
    ParallelFor(height, RowGrain(width), [&](int begin, int end) {
      for (int y = begin; y < end; ++y) Update(y, 0, width - 1);
    });
  }

  bool At(int x, int y) const { return (*Word(x, y) >> (x & 63)) & 1; }
  void Prefetch(int x, int y) const { __builtin_prefetch(Word(x, y)); }

  // Columns x0..x1 of row y of the painting changed.
  void Update(int y, int x0, int x1) {
    const std::uint8_t* s = srcRows_[y];
    const std::uint8_t* d = dstRows_[y];
    std::uint64_t* row = &bits_[static_cast<std::size_t>(y) * words_];
    // A word at a time, its bits gathered without a branch: whether a pixel still differs is
    // as good as random along a painted run.
    for (int x = x0; x <= x1;) {
      const int word = x >> 6;
      const int end = std::min(x1, word * 64 + 63);
      std::uint64_t changed = 0, differs = 0;
      for (; x <= end; ++x) {
        const std::uint64_t bit = std::uint64_t{1} << (x & 63);
        changed |= bit;
        differs |= std::abs(s[x * 3 + 2] - d[x * 3 + 2]) >= tol_ ? bit : 0;
      }
      row[word] = (row[word] & ~changed) | differs;
    }
  }

 private:
  const std::uint64_t* Word(int x, int y) const { return &bits_[static_cast<std::size_t>(y) * words_ + (x >> 6)]; }

  const std::vector<const std::uint8_t*>& srcRows_;
  const std::vector<std::uint8_t*>& dstRows_;
  int tol_;
  int words_;
  std::vector<std::uint64_t> bits_;
};

}  // namespace

void RandomBrushStrokes(EffectContext& ctx, Bitmap& src, Bitmap& dst, int minSize, int maxSize, int count, int edge,
                        int precision) {
  if (ctx.PreviewMode() && ctx.Form1.QuietRun) return;
  ReportProgress(ctx, 0, 10, 1, 2);
  EnhanceContrast(ctx, src, 10);
  bool firstLevel = ctx.Form4.Effect() == TEffectKind::Painting7;
  RandSeed = 1969;

  const int tol = (255 - precision) / 10;
  const int topSize = ctx.Form4.CheckBox6() ? maxSize * 194 / 100 + 5 : maxSize + 6;
  if (minSize >= maxSize) minSize = maxSize;
  const int w = src.Width(), h = src.Height();
  const int spread = (maxSize - minSize) / 100;
  std::int64_t budget = static_cast<std::int64_t>(w * h / 2) * count / (spread + 1) * 4;
  budget = std::min(budget, kMaxBudget);
  if (ctx.Form4.Label7Caption() == "MAX") budget *= 3;
  int curSize = topSize;
  std::int64_t quota = curSize > 0 ? budget / (static_cast<std::int64_t>(curSize) * curSize) : 0;

  src.SetPixelFormat(PixelFormat::pf24bit);
  dst.SetPixelFormat(PixelFormat::pf24bit);
  dst.SetSize(w, h);
  dst.canvas().Pen.Color = clWhite;
  dst.canvas().Brush.Color = ctx.Form4.Effect() == TEffectKind::Painting7 ? kPainting7Paper : ctx.Form4.FrameFillColor;
  dst.canvas().Brush.Style = BrushStyle::bsSolid;
  dst.canvas().FillRect({0, 0, w, h});

  Bitmap outline(w, h);
  if (!ctx.Form1.QuietRun) DrawSobelHatching(ctx, src, outline, 4, 180, 20);

  PreferLargePages(src);
  PreferLargePages(dst);
  std::vector<const std::uint8_t*> srcRows(h);
  std::vector<std::uint8_t*> dstRows(h);
  for (int y = 0; y < h; ++y) {
    srcRows[y] = src.ScanLine(y);
    dstRows[y] = dst.ScanLine(y);
  }
  const std::ptrdiff_t stride = src.Stride();  // dst has src's size and format, so its stride too

  Bitmap& brushImage = ctx.Form1.BrushImage();
  const Bitmap& sheet = ctx.Picture(RepositoryPicture::Form1ImageList2);
  Bitmap brush(std::max(topSize, 1), std::max(topSize, 1));
  brushImage.SetPixelFormat(PixelFormat::pf24bit);
  // The cell goes into a working brush of its own size, as every later brush does, so the
  // first strokes never depend on a custom brush left there by an earlier run.
  brushImage.SetSize(250, 250);
  CopyImageListCell(sheet, brushImage, 250, 250, 0, 0);
  brush.canvas().StretchDraw({0, 0, brush.Width(), brush.Height()}, brushImage);
  int half = brush.Width() / 2;
  Bitmap patch(brush.Width(), brush.Height());
  // The marks of the strokes of a batch, the current one last: a batch may change the brush.
  std::vector<std::unique_ptr<const Mark>> marks;
  marks.push_back(std::make_unique<const Mark>(CollectMark(brush, stride)));

  // The sheet's cells scaled to the current size, kept while the size holds: most brush
  // changes then copy a small square instead of copying a cell and scaling it. brushCell is
  // what the working brush should hold (a cell of the sheet, or kCustomBrush), heldCell what
  // it holds; it is given the right one before the routine returns.
  constexpr int kCustomBrush = -1;
  std::vector<Bitmap> scaledCells(38);
  int scaledSize = 0;
  int brushCell = 0, heldCell = 0;
  auto settleBrushImage = [&] {
    if (brushCell == heldCell) return;
    if (brushCell == kCustomBrush) {
      brushImage.Assign(ctx.Picture(RepositoryPicture::CustomBrush));
    } else {
      brushImage.SetPixelFormat(PixelFormat::pf24bit);
      brushImage.SetSize(250, 250);
      CopyImageListCell(sheet, brushImage, 250, 250, brushCell % 5, brushCell / 5);
    }
    heldCell = brushCell;
  };

  int j = 1;
  StartPreviewProgress(ctx);
  const bool preview = ctx.PreviewMode();
  const std::int64_t fruitlessLimit = std::max(kMinFruitlessDraws, static_cast<std::int64_t>(w) * h * 4);
  // An empty picture has no position to paint at.
  bool painting = w > 0 && h > 0;

  // The draws of a position search, kept so that a search made ahead of the strokes before it
  // can be checked against what those strokes painted.
  std::vector<TPoint> reads;
  DifferingPixels differing(srcRows, dstRows, w, tol);
  auto differs = [&](int px, int py) { return differing.At(px, py); };
  // The draws do not depend on what the search finds, so the positions a few draws ahead are
  // made on a copy of the generator and their bytes asked for before they are looked at.
  struct Candidate {
    int x, y;
    std::uint32_t seedAfter;
  };
  auto search = [&](int& x, int& y, bool keep) {
    std::array<Candidate, kSearchAhead> ahead;
    std::uint32_t seed = RandSeed;
    auto draw = [&](Candidate& c) {
      c.x = RandomFrom(seed, w);
      c.y = RandomFrom(seed, h);
      c.seedAfter = seed;
      differing.Prefetch(c.x, c.y);
    };
    for (Candidate& c : ahead) draw(c);
    for (std::int64_t draws = 0; draws < fruitlessLimit; ++draws) {
      Candidate& c = ahead[static_cast<std::size_t>(draws % kSearchAhead)];
      x = c.x;
      y = c.y;
      RandSeed = c.seedAfter;
      if (keep) reads.push_back({x, y});
      if (differs(x, y)) return true;
      draw(c);
    }
    return false;
  };

  // Past the first level the generator gives nothing but positions, two draws each, and the
  // two draws of a new brush take the place of one position. So the positions are drawn
  // ahead side by side, a stream of them at a time, each marked with whether it differed
  // then; a search takes them in order. Where a stroke painted since the stream was drawn
  // (noted in coarse cells), a position is looked at again. The stream is dropped whenever
  // the generator leaves it (the first level's counter draws, a custom brush's one draw).
  const bool streaming = ThreadCount() > 1;
  std::vector<Candidate> stream;
  std::vector<std::uint8_t> streamDiffers;
  std::size_t streamUsed = 0;
  std::uint32_t streamStart = 0;
  // Where strokes painted since the stream was drawn; each stream is a batch of its own.
  BatchCells paintedSinceStream(streaming ? w : 0, streaming ? h : 0);
  auto fillStream = [&] {
    stream.resize(kStreamLength);
    streamDiffers.resize(kStreamLength);
    streamUsed = 0;
    streamStart = RandSeed;
    paintedSinceStream.NextBatch();
    ParallelFor(kStreamLength, 2048, [&](int begin, int end) {
      std::uint32_t at = RandSeedAfter(streamStart, 2 * static_cast<std::uint64_t>(begin));
      for (int i = begin; i < end; ++i) {
        Candidate& c = stream[i];
        c.x = RandomFrom(at, w);
        c.y = RandomFrom(at, h);
        c.seedAfter = at;
        differing.Prefetch(c.x, c.y);
      }
      for (int i = begin; i < end; ++i) streamDiffers[i] = differs(stream[i].x, stream[i].y);
    });
  };
  // Whether the stream goes on where the generator stands; a new brush's two draws are
  // stepped over.
  auto onStream = [&] {
    if (stream.empty()) return false;
    if ((streamUsed == 0 ? streamStart : stream[streamUsed - 1].seedAfter) == RandSeed) return true;
    if (streamUsed < stream.size() && stream[streamUsed].seedAfter == RandSeed) {
      ++streamUsed;
      return true;
    }
    stream.clear();
    return false;
  };
  auto notePainted = [&](int left, int top, int extent) {
    if (!stream.empty()) paintedSinceStream.MarkChanged(left, top, left + extent - 1, top + extent - 1);
  };
  auto searchStream = [&](int& x, int& y, bool keep) {
    if (!onStream()) fillStream();
    for (std::int64_t draws = 0; draws < fruitlessLimit; ++draws) {
      if (streamUsed == stream.size()) fillStream();
      const Candidate& c = stream[streamUsed];
      bool hit = streamDiffers[streamUsed++];
      x = c.x;
      y = c.y;
      RandSeed = c.seedAfter;
      if (paintedSinceStream.AnyChanged(x, y, x, y)) hit = differs(x, y);
      if (keep) reads.push_back({x, y});
      if (hit) return true;
    }
    return false;
  };

  const MarkScores scores(srcRows, dstRows, w, h, precision);
  using Outcome = MarkOutcome;
  auto score = [&](const Mark& mark, int x, int y, bool firstLevel) { return scores.Score(mark, x, y, firstLevel); };
  auto prefetchStart = [&](const Mark& mark, int x, int y) { scores.PrefetchStart(mark, x, y); };
  // The bytes a stroke that paints will change, and the bits of the map they move, asked for
  // while the strokes before it are taken: the scores read them on other cores.
  auto prefetchPaint = [&](const Mark& mark, int x, int y) {
    const std::uint8_t* srcCentre = srcRows[y] + x * 3;
    const std::uint8_t* dstCentre = dstRows[y] + x * 3;
    for (const MarkRun& r : mark.runs) {
      if (!r.paint) continue;
      const Clipped c = ClipRun(r, x, y, mark.half, 0, w - 1, h - 1);
      if (c.length == 0) continue;
      r.Prefetch(srcCentre, dstCentre);
      differing.Prefetch(x + r.bx - mark.half + c.skip, y + r.by - mark.half);
    }
  };
  auto paint = [&](const Mark& mark, int x, int y, const Outcome& o) {
    PaintMark(mark, dstRows, w, h, x, y, o);
    for (const MarkRun& r : mark.runs) {
      if (!r.paint) continue;
      const Clipped c = ClipRun(r, x, y, mark.half, 0, w - 1, h - 1);
      if (c.length == 0) continue;
      const int sx = x + r.bx - mark.half + c.skip;
      differing.Update(y + r.by - mark.half, sx, sx + c.length - 1);
    }
  };
  // What every stroke ends with, painted or not.
  auto afterStroke = [&] {
    if (j % 2000 == 0) {
      ctx.ProcessMessages();
      if (j % 20000 == 0 && &dst == &ctx.Form1.Image2() && !ctx.Form1.RetouchMode) ctx.Form1.RefreshImage2();
    }
    if (preview && j % 25000 == 0) {
      ShowInPreview(ctx, dst);
      DrawPreviewProgress(ctx, 200 - (curSize - minSize));
    }
  };
  auto nextJ = [&](int current) {
    if (!firstLevel) return current + 1;
    return Random(100) <= 15 ? current + 1 : current;
  };

  // Strokes are tried in batches: the position searches go ahead one after another on the
  // painting as it stands, the scores are computed side by side, and the strokes are then
  // taken in their order. A stroke whose square an earlier stroke of the batch painted is
  // scored again, and where an earlier stroke changed what a search read, the batch ends
  // there and that stroke starts the next one with the generator as it was.
  struct Trial {
    std::uint32_t seedBefore;
    std::size_t markBefore;  // the mark current before it, and the brush cell then
    int brushBefore;
    std::size_t mark;  // the mark it is scored with
    std::size_t streamBefore;  // where in the stream its search began, and which stream
    std::uint32_t epochBefore;
    int jBefore;
    int j;
    int x, y;
    bool found;
    bool newBrush;  // made ahead in the search, shown at its turn
    std::size_t readsEnd;
  };
  // What a new brush shows: the windows' turn and the progress.
  auto brushShown = [&] {
    ctx.ProcessMessages();
    if (!preview && !ctx.Form1.QuietRun) ReportProgress(ctx, topSize - curSize, topSize - minSize, 2, 2);
  };
  // A new brush: a cell of the sheet drawn at random (or the custom brush), scaled to the
  // current size and turned by a random angle; its mark becomes the current one. A brush made
  // ahead of its stroke's turn shows itself at that turn.
  auto changeBrush = [&](bool showNow) {
    firstLevel = false;
    if (ctx.Form4.CheckBox5()) {
      brushCell = heldCell = kCustomBrush;
      brushImage.Assign(ctx.Picture(RepositoryPicture::CustomBrush));
      // An empty custom brush has no ink at all.
      if (brushImage.Empty())
        brush.Fill(clWhite);
      else
        ResizeBilinear(brushImage, brush);
    } else {
      const int t = Random(38);
      if (scaledSize != curSize) {
        for (Bitmap& cell : scaledCells) cell = Bitmap();
        scaledSize = curSize;
      }
      Bitmap& scaled = scaledCells[static_cast<std::size_t>(t)];
      if (scaled.Empty()) {
        brushImage.SetPixelFormat(PixelFormat::pf24bit);
        brushImage.SetSize(250, 250);
        CopyImageListCell(sheet, brushImage, 250, 250, t % 5, t / 5);
        heldCell = t;
        scaled = Bitmap(curSize, curSize);
        ResizeBilinear(brushImage, scaled);
      }
      brushCell = t;
      for (int by = 0; by < curSize; ++by) std::copy_n(scaled.ScanLine(by), curSize * 3, brush.ScanLine(by));
    }
    const int angle = Random(360);
    RotateKeepingSize(ctx, brush, patch, angle);
    const int ox = (patch.Width() - curSize) / 2, oy = (patch.Height() - curSize) / 2;
    brush.canvas().CopyRect({0, 0, curSize, curSize}, patch, {ox, oy, ox + curSize, oy + curSize});
    patch.SetSize(curSize, curSize);
    marks.push_back(std::make_unique<const Mark>(CollectMark(brush, stride)));
    if (showNow) brushShown();
  };

  const int threads = ThreadCount();
  // Small marks are quick to score: more of them in a batch keep the threads busy for longer
  // than it takes to hand the batch out. But the trials scored after the one a batch ends at are
  // lost, so a batch is kept to a part of the trials seen lately between two such ends; those
  // come about as often per square pixel tried at every size.
  double areaTaken = 0, batchEnds = 0;
  auto batchSize = [&] {
    if (threads <= 1) return std::size_t{1};
    const std::size_t perBatch = (std::size_t{1} << 20) / std::max<std::size_t>(marks.back()->pixels, 1);
    const double between = areaTaken / (batchEnds + 1) / (static_cast<double>(curSize) * curSize);
    const std::size_t least = static_cast<std::size_t>(threads) * 8;
    return std::clamp<std::size_t>(std::min(perBatch, static_cast<std::size_t>(between * kBatchShareOfEnds)), least,
                                   16384);
  };
  // How a batch went: the trials taken, and whether it ended before its last one.
  auto noteBatch = [&](std::size_t taken, bool cut) {
    constexpr double kFade = 0.97;
    areaTaken = areaTaken * kFade + static_cast<double>(taken) * curSize * curSize;
    batchEnds = batchEnds * kFade + (cut ? 1 : 0);
  };
  std::vector<Trial> batch;
  // The trials' outcomes, apart from the trials: the scores write them on other cores, and
  // the take reads them back, so they are kept to as few lines as can be.
  std::vector<Outcome> outcomes;
  // The squares the strokes of the batch painted.
  BatchRects painted(threads > 1 ? w : 0, threads > 1 ? h : 0);
  auto overlapsPainted = [&](int px, int py, int extent) {
    return painted.AnyMeets(px, py, px + extent - 1, py + extent - 1);
  };

  std::size_t scoredSincePoll = 0;
  while (painting && curSize >= minSize + 5) {
    batch.clear();
    reads.clear();
    const std::size_t batchLimit = batchSize();
    const bool fromStream = streaming && !firstLevel;
    // The batch starts with the current mark alone.
    if (marks.size() > 1) marks.erase(marks.begin(), marks.end() - 1);
    while (batch.size() < batchLimit) {
      Trial t{RandSeed, marks.size() - 1, brushCell, 0, streamUsed, paintedSinceStream.Batch(), j, j, 0, 0, false, false, 0};
      t.j = nextJ(j);
      // A change of size, and a change of brush while the first level's draws come between
      // the positions, are done by the stroke alone. Past the first level a new brush is made
      // here, ahead of the strokes before it: what it draws does not depend on them, it shows
      // itself at its stroke's turn, and it is made again should the batch end before it.
      const bool newBrush = t.j % 500 == 0;
      if (t.j >= quota || (newBrush && (!fromStream || ctx.CancelRequested()))) {
        RandSeed = t.seedBefore;
        break;
      }
      t.found = fromStream ? searchStream(t.x, t.y, true) : search(t.x, t.y, true);
      t.readsEnd = reads.size();
      j = t.j;
      t.newBrush = newBrush && t.found;
      if (t.newBrush) changeBrush(false);
      t.mark = marks.size() - 1;
      batch.push_back(t);
      if (!t.found) break;
    }

    if (!batch.empty()) {
      outcomes.resize(batch.size());
      ParallelFor(static_cast<int>(batch.size()), 1, [&](int begin, int end) {
        if (batch[begin].found) prefetchStart(*marks[batch[begin].mark], batch[begin].x, batch[begin].y);
        for (int i = begin; i < end; ++i) {
          if (i + 1 < end && batch[i + 1].found)
            prefetchStart(*marks[batch[i + 1].mark], batch[i + 1].x, batch[i + 1].y);
          if (batch[i].found) outcomes[i] = score(*marks[batch[i].mark], batch[i].x, batch[i].y, firstLevel);
        }
      });
      const std::uint32_t batchEnd = RandSeed;
      painted.NextBatch();
      // Where the batch ends before trial t: t is made again from the state it began with.
      auto setBack = [&](const Trial& t) {
        RandSeed = t.seedBefore;
        j = t.jBefore;
        if (paintedSinceStream.Batch() == t.epochBefore)
          streamUsed = t.streamBefore;
        else
          stream.clear();
        marks.resize(t.markBefore + 1);
        brushCell = t.brushBefore;
      };
      std::size_t readsBegin = 0;
      // The next stroke of the batch that paints, as it was scored, is asked for ahead.
      std::size_t nextPainting = 0;
      auto askNextPainting = [&](std::size_t after) {
        nextPainting = std::max(nextPainting, after);
        while (nextPainting < batch.size() && !(batch[nextPainting].found && outcomes[nextPainting].paint))
          ++nextPainting;
        if (nextPainting < batch.size()) {
          const Trial& n = batch[nextPainting];
          prefetchPaint(*marks[n.mark], n.x, n.y);
        }
      };
      askNextPainting(0);
      std::size_t cutAt = batch.size();
      for (std::size_t i = 0; i < batch.size(); ++i) {
        Trial& t = batch[i];
        if (!painted.Empty()) {
          bool same = true;
          for (std::size_t r = readsBegin; same && r < t.readsEnd; ++r) {
            const bool last = r + 1 == t.readsEnd;
            if (overlapsPainted(reads[r].x, reads[r].y, 1) && differs(reads[r].x, reads[r].y) != (last && t.found))
              same = false;
          }
          if (!same) {
            setBack(t);
            cutAt = i;
            break;
          }
        }
        readsBegin = t.readsEnd;
        j = t.j;
        if (ctx.CancelRequested()) {
          settleBrushImage();
          ReportProgress(ctx, 101, 100, 1, 1);
          return;
        }
        if (!t.found) {
          painting = false;
          break;
        }
        // The windows' turns come with the generator where the stroke leaves it. Should they
        // move it, or tick the custom brush, the strokes after this one are made again.
        const std::uint32_t seedAfter = i + 1 < batch.size() ? batch[i + 1].seedBefore : batchEnd;
        const bool customBrush = ctx.Form4.CheckBox5();
        RandSeed = seedAfter;
        if (t.newBrush) brushShown();
        const int left = t.x - half, top = t.y - half;
        const Mark& mark = *marks[t.mark];
        Outcome& outcome = outcomes[i];
        if (overlapsPainted(left, top, curSize)) outcome = score(mark, t.x, t.y, firstLevel);
        if (outcome.paint) {
          if (i >= nextPainting) askNextPainting(i + 1);
          paint(mark, t.x, t.y, outcome);
          notePainted(left, top, curSize);
          if (batchLimit > 1) painted.Add(left, top, left + curSize - 1, top + curSize - 1);
        }
        afterStroke();
        if (RandSeed != seedAfter || ctx.Form4.CheckBox5() != customBrush) {
          if (i + 1 < batch.size()) {
            const std::uint32_t moved = RandSeed;
            setBack(batch[i + 1]);
            cutAt = i + 1;
            RandSeed = moved;
          }
          break;
        }
        RandSeed = batchEnd;
      }
      // The strokes' own polls come every 2000 strokes, which at the largest sizes is most of a
      // second: the windows are also polled after each batch once enough mark pixels were
      // scored since the last poll.
      noteBatch(cutAt, cutAt < batch.size());
      scoredSincePoll += batch.size() * marks.back()->pixels;
      if (scoredSincePoll >= kPixelsBetweenPolls) {
        scoredSincePoll = 0;
        ctx.ProcessMessages();
      }
      continue;
    }

    // The stroke that changes the size or the brush, alone.
    j = nextJ(j);
    if (ctx.CancelRequested()) {
      settleBrushImage();
      ReportProgress(ctx, 101, 100, 1, 1);
      return;
    }

    int x = 0, y = 0;
    if (!(streaming && !firstLevel ? searchStream(x, y, false) : search(x, y, false))) break;

    if (j >= quota) {
      firstLevel = false;
      curSize = curSize * 90 / 100;
      if (curSize < 1) break;
      quota = budget / (static_cast<std::int64_t>(curSize) * curSize);
      brush.SetSize(curSize, curSize);
      patch.SetSize(curSize, curSize);
      half = curSize / 2;
      j = 0;
    }

    if (j % 500 == 0) {
      if (marks.size() > 1) marks.erase(marks.begin(), marks.end() - 1);
      changeBrush(true);
    }

    const Outcome o = score(*marks.back(), x, y, firstLevel);
    if (o.paint) {
      paint(*marks.back(), x, y, o);
      notePainted(x - half, y - half, curSize);
    }
    afterStroke();
  }
  settleBrushImage();
  ReportProgress(ctx, topSize, topSize, 2, 2);

  // Darken along the picture's edges (the hatching) and where the painting still differs.
  DarkenAlongOutline(dst, src, outline, edge);
  ctx.Form1.Running = false;
}

}  // namespace limnara
