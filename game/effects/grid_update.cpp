// The grid's spring update on the six effect workers: rows are claimed one at a time from a shared counter; a
// row reads only the previous position set (which nobody writes during the frame) and writes its own points'
// velocities and current positions, its line quads and its point vertices.
#include <algorithm>
#include <cmath>

#include "effects/arena_bounds.h"
#include "effects/background_grid.h"
#include "effects/particle_system.h"
#include "effects/spatial_buckets.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

namespace {

// Bytes, not floats; WriteLines divides by 4 before indexing. The shift leaves the front of the
// buffer to the quads between rows 0 and 1.
constexpr uint32_t kRowBlockOffset = 14784;  // row r's block starts at r x kGridRowBlockBytes - this

struct Vec {
  float x, y;
};

Vec Position(const GridPoint& p, int32_t set) { return {p.positions[set][0], p.positions[set][1]}; }
Vec Rest(const GridPoint& p) { return {p.rest_position[0], p.rest_position[1]}; }

// Both vertex buffers use this layout of seven floats, so the steps of 7 and 28 in Quad and
// WritePointRow must change with it.
void Put(be<float>* v, float x, float y, float z, float u, float t, float level, float edge) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
  v[3] = u;
  v[4] = t;
  v[5] = level;
  v[6] = edge;
}

// What every row of a frame shares.
struct Frame {
  const GridForceJob* job;
  GridPoint* points;
  // Never equal to write: BeginFrame sets one index to 1 minus the other, so reading set 0 means
  // writing set 1.
  int32_t read;
  int32_t write;
  float hw, hh;
  float padded_hw, padded_hh, inverse_w, inverse_h;
  uint32_t columns, rows;
  // Null when the buckets have no storage, which Force takes as no bucket sources. Holds one entry
  // more than there are cells, as cell + 1 gives a cell's end.
  const be<int32_t>* cell_starts;
  const BucketEntry* entries;
  float half_width, depth;
  float levels[8];
  be<float>* lines;
  be<float>* point_vertices;
};

Frame FrameOf(const GridForceJob* job) {
  Frame f;
  f.job = job;
  f.points = g_background_grid->get();
  f.read = *g_grid_previous_position_index;
  f.write = *g_grid_position_index;
  f.hw = *g_arena_extent;
  f.hh = *g_arena_bounds;
  f.padded_hw = *g_arena_padded_half_width;
  f.padded_hh = *g_arena_padded_half_height;
  f.inverse_w = *g_grid_bucket_inverse_cell_width;
  f.inverse_h = *g_grid_bucket_inverse_cell_height;
  f.columns = uint32_t(int32_t(*g_grid_bucket_columns));
  f.rows = uint32_t(int32_t(*g_grid_bucket_rows));
  // Without storage the buckets hold nothing to read.
  bool buckets = g_grid_buckets->storage != 0u;
  f.cell_starts = buckets ? g_grid_buckets->cell_starts.get() : nullptr;
  f.entries = buckets ? g_grid_buckets->sorted_entries.get() : nullptr;
  f.half_width = *g_grid_line_width * g_grid_line_width_scale->value;
  f.depth = g_grid_depth->value;
  for (int k = 0; k < 8; ++k) f.levels[k] = (*g_grid_line_levels)[size_t(k)];
  f.lines = vos::GuestToHost<be<float>>(*g_grid_line_vertices);
  f.point_vertices = vos::GuestToHost<be<float>>(*g_grid_point_vertices);
  return f;
}

// The softened inverse distance of d.
float SoftInverse(Vec d) {
  // The softening keeps the root off zero when a point sits exactly on a source.
  float dd = d.x * d.x + d.y * d.y + kGridSoftening;
  return 1.0f / std::sqrt(dd);
}

// Sums the sources in a fixed order that affects the result: each bucket hit rescales what has
// gathered so far, attractors included, while the player and blast terms are added afterwards
// unscaled.
Vec Force(const Frame& f, Vec p) {
  const GridForceJob& job = *f.job;
  Vec force{0.0f, 0.0f};
  int32_t attractors = job.attractor_count;
  for (int32_t i = 0; i < attractors; ++i) {
    const GridAttractor& a = job.attractors[i];
    Vec d{a.position[0] - p.x, a.position[1] - p.y};
    float inv = SoftInverse(d);
    float g = float(kGridSnapValue);
    // The inverse distance grows as the source nears, so this passes for points close enough, and
    // the limit below then drops those that are too close. Multiplying by inv turns d into a
    // direction, leaving the capped falloff times scale as the strength.
    if (double(inv) - kGridAttractorRange >= 0.0) {
      float falloff = float(kGridAttractorFalloff * double(inv));
      g = std::min(falloff, float(a.cap)) * a.scale * inv;
    }
    if (double(inv) - kGridNearLimit < 0.0) {
      force.x = std::fmaf(d.x, g, force.x);
      force.y = std::fmaf(d.y, g, force.y);
    }
  }
  if (f.cell_starts) {
    // The unsigned casts make a negative index huge, so the single upper comparison rejects points
    // off either side. Only the point's own cell is searched; a source reaches points in other
    // cells only if it is entered there too.
    uint32_t cx = uint32_t(BucketIndexOf(p.x + f.padded_hw, f.inverse_w));
    uint32_t cy = uint32_t(BucketIndexOf(p.y + f.padded_hh, f.inverse_h));
    if (cx < f.columns && cy < f.rows) {
      int32_t cell = int32_t(cy * f.columns + cx);
      int32_t end = f.cell_starts[cell + 1];
      for (int32_t i = f.cell_starts[cell]; i < end; ++i) {
        const BucketEntry& e = f.entries[i];
        Vec d{p.x - e.position[0], p.y - e.position[1]};
        float d2 = d.x * d.x + d.y * d.y;
        if (d2 - float(e.radius_squared) < 0.0f) {
          // Here d points from the source to the point, so a positive value pushes away. The floor
          // under d2 keeps the division finite when the two coincide.
          float k = float(double(float(e.value)) / std::sqrt(std::max(double(d2), kGridNearLimit)));
          force.x = float(double(force.x) * kGridBucketBlend) + d.x * k;
          force.y = float(double(force.y) * kGridBucketBlend) + d.y * k;
        }
      }
    }
  }
  if (job.player_present) {
    Vec d{job.player_position[0] - p.x, job.player_position[1] - p.y};
    float inv = SoftInverse(d);
    if (double(inv) - kGridNearLimit < 0.0) {
      // The inverse distance cancels the length of d, so the pull is about equally strong at any
      // distance beyond the near limit. The blast below works alike with the sign turned, pushing
      // outward.
      float k = float(kGridPlayerPull * double(inv));
      force.x = force.x + d.x * k;
      force.y = force.y + d.y * k;
    }
  }
  if (job.blast_present) {
    Vec d{job.blast_position[0] - p.x, job.blast_position[1] - p.y};
    float inv = SoftInverse(d);
    if (double(inv) - kGridNearLimit < 0.0) {
      float k = float(kGridBlastPush * double(inv));
      force.x = force.x - d.x * k;
      force.y = force.y - d.y * k;
    }
  }
  return force;
}

float SnapSmall(float v) { return std::fabs(v) - kGridVelocityDeadZone < 0.0 ? float(kGridSnapValue) : v; }

// Needs an interior row, since it reads the rows on both sides. Border points are never moved here
// and so anchor the grid.
void Integrate(const Frame& f, int32_t row) {
  GridPoint* line = f.points + row * kGridColumns;
  for (int32_t c = 1; c < kGridColumns - 1; ++c) {
    GridPoint& pt = line[c];
    Vec p = Position(pt, f.read);
    Vec force = Force(f, p);
    auto displacement = [&](const GridPoint& q) {
      Vec at = Position(q, f.read), rest = Rest(q);
      return Vec{at.x - rest.x, at.y - rest.y};
    };
    Vec above = displacement(line[c + kGridColumns]), below = displacement(line[c - kGridColumns]);
    Vec left = displacement(line[c - 1]), right = displacement(line[c + 1]);
    Vec n{((below.x + above.x) + left.x + right.x) * kGridNeighbourWeight,
          ((below.y + above.y) + left.y + right.y) * kGridNeighbourWeight};
    Vec rest = Rest(pt);
    // The spring pulls toward the rest position shifted by the neighbours' weighted displacement,
    // not toward rest alone; this is what spreads a disturbance across the grid.
    Vec target{rest.x + n.x, rest.y + n.y};
    Vec v1{std::fmaf(target.x - p.x, kGridStiffness, pt.velocity[0]),
           std::fmaf(target.y - p.y, kGridStiffness, pt.velocity[1])};
    Vec v2{SnapSmall((v1.x + force.x) * kGridDamping), SnapSmall((v1.y + force.y) * kGridDamping)};
    // Velocity has no second set, but it is updated in place without a race because only the
    // worker that claimed the row touches it.
    pt.velocity[0] = v2.x;
    pt.velocity[1] = v2.y;
    float qx = float(std::fma(double(v2.x), kGridTimeStep, double(p.x)));
    float qy = float(std::fma(double(v2.y), kGridTimeStep, double(p.y)));
    // Only the position is clamped; a point held at the arena edge keeps its velocity.
    qx = qx >= f.hw ? f.hw : (qx <= -f.hw ? -f.hw : qx);
    qy = qy >= f.hh ? f.hh : (qy <= -f.hh ? -f.hh : qy);
    pt.positions[f.write][0] = qx;
    pt.positions[f.write][1] = qy;
  }
}

// One line quad from a to b at `out`; returns the position after it.
be<float>* Quad(const Frame& f, be<float>* out, const GridPoint& a, const GridPoint& b, float level) {
  Vec pa = Position(a, f.read), pb = Position(b, f.read);
  Vec d{pb.x - pa.x, pb.y - pa.y};
  // The epsilon avoids dividing by zero when both ends coincide; the quad then collapses to no
  // area. Otherwise, with half_width 0.5, a line from (0,0) to (4,0) gives s of about 0.125 and n
  // of (0,0.5), so its corners lie at y 0.5 and -0.5.
  double length = double(d.x) * double(d.x) + double(d.y) * double(d.y) + kGridLengthEpsilon;
  float s = f.half_width * float(1.0 / std::sqrt(length));
  Vec n{-d.y * s, d.x * s};
  float ua = a.texcoord[0], va = a.texcoord[1], ub = b.texcoord[0], vb = b.texcoord[1];
  Put(out, pa.x + n.x, pa.y + n.y, f.depth, ua, va, level, kGridEdgeValueA);
  Put(out + 7, pa.x - n.x, pa.y - n.y, f.depth, ua, va, level, kGridEdgeValueB);
  Put(out + 14, pb.x - n.x, pb.y - n.y, f.depth, ub, vb, level, kGridEdgeValueB);
  Put(out + 21, pb.x + n.x, pb.y + n.y, f.depth, ub, vb, level, kGridEdgeValueA);
  return out + 28;
}

// Draws from the read set, so the lines show positions from before this frame's step. A row owns
// one quad at its left end, then for each interior column one to the right and one to the next
// row; that order fixes the block's size.
void WriteLines(const Frame& f, int32_t row) {
  const GridPoint* line = f.points + row * kGridColumns;
  be<float>* out = f.lines + (uint32_t(row) * kGridRowBlockBytes - kRowBlockOffset) / 4;
  // Levels repeat every eight lines: row 9 uses level 1, as does column 9.
  float across = f.levels[row & 7];
  out = Quad(f, out, line[0], line[1], across);
  for (int32_t c = 1; c < kGridColumns - 1; ++c) {
    out = Quad(f, out, line[c], line[c + 1], across);
    out = Quad(f, out, line[c], line[c + kGridColumns], f.levels[c & 7]);
  }
  // Each row draws its columns only toward the next row, so the stretch from row 0 to row 1 would
  // be absent without this. One worker claims row 1, hence one writer.
  if (row == 1) {
    be<float>* top = f.lines;
    for (int32_t c = 1; c < kGridColumns - 1; ++c) top = Quad(f, top, f.points[c], line[c], f.levels[c & 7]);
  }
}

// Stores the displacement from rest rather than the position, for every column including the
// borders. Rows are packed from row 0 without the line buffer's offset.
void WritePointRow(const Frame& f, int32_t row) {
  const GridPoint* line = f.points + row * kGridColumns;
  be<float>* out = f.point_vertices + row * kGridColumns * 7;
  for (int32_t c = 0; c < kGridColumns; ++c, out += 7) {
    Vec p = Position(line[c], f.read), rest = Rest(line[c]);
    Put(out, p.x - rest.x, p.y - rest.y, f.depth, line[c].texcoord[0], line[c].texcoord[1], 0.0f, 0.0f);
  }
}

}  // namespace

void BackgroundGrid::WorkerUpdate() {
  // No buffers were locked for this frame (the grid does not exist yet): nothing to do.
  if (*g_grid_line_vertices == 0u || *g_grid_point_vertices == 0u) return;
  UpdateBands(g_grid_force_job.get());
}

void BackgroundGrid::UpdateBands(GridForceJob* job) {
  for (;;) {
    // ClaimNext returns the incremented value, so after BeginFrame's reset to 0 the first claim is
    // row 1, and the border rows are never updated. Each worker's last claim overshoots the limit,
    // so the counter must be reset before the next frame.
    int32_t row = ClaimNext(g_grid_band_counter.get());
    if (row >= kGridRows - 1) return;
    UpdateRow(job, row);
  }
}

// Must run once per row and frame, as a second run would advance the velocities again. Rows 1 and
// kGridRows - 2 also write the point vertices of the border rows beside them, which nobody claims.
void BackgroundGrid::UpdateRow(const GridForceJob* job, int32_t row) {
  Frame f = FrameOf(job);
  Integrate(f, row);
  WriteLines(f, row);
  if (row == 1) WritePointRow(f, 0);
  WritePointRow(f, row);
  if (row == kGridRows - 2) WritePointRow(f, kGridRows - 1);
}

VOS_GUEST_FUNCTION(BackgroundGrid::WorkerUpdate);
VOS_GUEST_FUNCTION(BackgroundGrid::UpdateBands);
VOS_GUEST_FUNCTION(BackgroundGrid::UpdateRow);

}  // namespace ozu
