/*
 * Turns strokes of varying width into plot calls for single pixels. Both templates scan the
 * stroke's bounding box, find the point of the stroke nearest to each pixel by projecting onto a
 * segment and clamping to its ends, and compare that distance with the radius interpolated there.
 * ForCapsule does this for one segment, ForPath for a polyline, where the nearest segment alone
 * decides, so overlapping joints reach plot once per pixel. Neither clips to a picture, so plot
 * can receive negative coordinates.
 */
#pragma once
// Template bodies of raster.h: the stroke rasterisers call back for every covered pixel so each
// picture decides how its medium (graphite, ink, paint) lands.
#include <algorithm>
#include <cmath>

namespace limnara::picturegen {

template <class Plot>
void ForCapsule(double x0, double y0, double r0, double x1, double y1, double r1, Plot&& plot) {
  // Coverage reaches half a pixel past the radius, so the box needs a margin.
  const double rMax = std::max(r0, r1) + 1.0;
  const int left = static_cast<int>(std::floor(std::min(x0, x1) - rMax));
  const int right = static_cast<int>(std::ceil(std::max(x0, x1) + rMax));
  const int top = static_cast<int>(std::floor(std::min(y0, y1) - rMax));
  const int bottom = static_cast<int>(std::ceil(std::max(y0, y1) + rMax));
  const double dx = x1 - x0, dy = y1 - y0;
  const double len2 = dx * dx + dy * dy;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      // Equal end points would divide by zero; t stays 0 and the capsule becomes a disc of radius
      // r0.
      double t = len2 > 0.0 ? ((x - x0) * dx + (y - y0) * dy) / len2 : 0.0;
      t = std::clamp(t, 0.0, 1.0);
      const double cx = x0 + t * dx, cy = y0 + t * dy;
      const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
      const double r = r0 + (r1 - r0) * t;
      // The rim ramps over one pixel: with r = 2, a distance of 1.5 gives 1, 2.2 gives 0.3 and 2.5
      // gives 0.
      const double coverage = std::clamp(r + 0.5 - d, 0.0, 1.0);
      if (coverage > 0.0) plot(x, y, static_cast<float>(coverage), static_cast<float>(t));
    }
  }
}

template <class Plot>
void ForPath(const std::vector<PathPoint>& path, Plot&& plot) {
  if (path.size() < 2) return;
  double rMax = 0.0, minX = path[0].x, maxX = path[0].x, minY = path[0].y, maxY = path[0].y;
  std::vector<double> arc(path.size(), 0.0);
  for (std::size_t i = 0; i < path.size(); ++i) {
    rMax = std::max(rMax, path[i].r);
    minX = std::min(minX, path[i].x);
    maxX = std::max(maxX, path[i].x);
    minY = std::min(minY, path[i].y);
    maxY = std::max(maxY, path[i].y);
    if (i > 0) arc[i] = arc[i - 1] + std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
  }
  const int left = static_cast<int>(std::floor(minX - rMax - 1.0));
  const int right = static_cast<int>(std::ceil(maxX + rMax + 1.0));
  const int top = static_cast<int>(std::floor(minY - rMax - 1.0));
  const int bottom = static_cast<int>(std::ceil(maxY + rMax + 1.0));
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      double best = 1e30, bestS = 0.0, bestR = 0.0, bestSide = 0.0;
      for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const PathPoint& a = path[i];
        const PathPoint& b = path[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len2 = dx * dx + dy * dy;
        double t = len2 > 0.0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double ex = x - (a.x + t * dx), ey = y - (a.y + t * dy);
        const double d = std::sqrt(ex * ex + ey * ey);
        // The strict comparison leaves a tie, as at a shared corner, to the earlier segment.
        if (d < best) {
          best = d;
          bestS = arc[i] + t * (arc[i + 1] - arc[i]);
          bestR = a.r + (b.r - a.r) * t;
          // Across the stroke the side is the offset from the segment's line, so beyond the
          // path's ends it keeps running straight instead of curling round the cap.
          const double len = std::sqrt(len2);
          // The cross product drops the part of e along the segment: from (0, 0) to (10, 0) with
          // pixel (12, 3), e is (2, 3) and d about 3.6, but the side is 3.
          bestSide = len > 0.0 ? (dx * ey - dy * ex) / len : d;
        }
      }
      const double coverage = std::clamp(bestR + 0.5 - best, 0.0, 1.0);
      if (coverage > 0.0) {
        const PathSample sample{static_cast<float>(coverage), static_cast<float>(bestS), static_cast<float>(bestSide),
                                static_cast<float>(best), static_cast<float>(bestR)};
        plot(x, y, sample);
      }
    }
  }
}

}  // namespace limnara::picturegen
