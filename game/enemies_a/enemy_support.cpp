/*
 * Gives enemy classes shared maths and drawing helpers. For a model that is still appearing,
 * MaterialisingCopy turns the timer into an alpha and a scale, ScaledFirst puts that scale ahead
 * of the model matrix, and DrawShapeModel draws the result. The random helpers advance the shared
 * g_random, so an added draw shifts the values later callers get.
 */
#include "enemies_a/enemy_support.h"

#include <cmath>

#include "draw/shape_models.h"

namespace ozu {

namespace {
// The copies' phase rate and period, the fold, the faintest copy drawn and the copy scale's base and slope.
constexpr float kCopyRate = 2.0f;
constexpr double kCopyPeriod = 1.0;
constexpr float kCopyFold = 2.0f;
constexpr float kCopyThreshold = 0.05f;
constexpr float kCopyScaleBase = 0.25f;
constexpr float kCopyScaleSlope = 1.5f;
}  // namespace

void RotatingModelMatrix(Matrix* result, const WorldObject* object) {
  const Vector4 axis{0.0f, 0.0f, 1.0f, 0.0f};
  const Vector4 scale{object->scale_x, object->scale_y, 1.0f, 0.0f};
  Matrix rotation;
  Matrix::FromAngle(&rotation, &axis, object->angle);
  Matrix::ScaleByVector(result, &rotation, &scale);
  // Added after the scale, so the object's size does not stretch its position.
  result->m[12] = result->m[12] + object->x;
  result->m[13] = result->m[13] + object->y;
}

void BuildCircleOutline(be<float>* table, int32_t segments, float radius, float step) {
  for (int32_t i = 0; i < segments; ++i) {
    // Both ends come from the index, not from a running sum, so a segment's end equals the next
    // one's start exactly. The table needs 4 floats per segment.
    const float a0 = float(i) * step, a1 = float(i + 1) * step;
    table[4 * i + 0] = radius * float(std::cos(double(a0)));
    table[4 * i + 1] = radius * float(std::sin(double(a0)));
    table[4 * i + 2] = radius * float(std::cos(double(a1)));
    table[4 * i + 3] = radius * float(std::sin(double(a1)));
  }
}

float RandomFraction() { return float(RandomGenerator::Next(g_random.get())) * kRandomFloatScale; }

float RandomSigned() {
  return float(std::fma(double(float(RandomGenerator::Next(g_random.get()))), double(kRandomUnitScale), -1.0));
}

const ShapeRecord* ClassModel(const Entity* self) {
  const EntityClassRecord* record = self->ClassRecord();
  return record ? vos::GuestToHost<const ShapeRecord>(record->model.Resolve()) : nullptr;
}

bool MaterialisingCopy(float timer, int32_t k, float* alpha, float* scale) {
  float l = float(std::fmod(double(timer * kCopyRate), kCopyPeriod)) + float(k);
  // Copy 1 starts in the range 1 to 2 and is folded back, so it fades as copy 0 brightens. Timer
  // 0.1 gives phase 0.2: copy 0 gets alpha 0.2 and scale 0.55, copy 1 gets 2 - 1.2 = 0.8 and scale
  // 1.45.
  if (l >= 1.0f) l = kCopyFold - l;
  *alpha = l;
  *scale = std::fma(l, kCopyScaleSlope, kCopyScaleBase);
  return !(l < kCopyThreshold);
}

void ScaledFirst(Matrix* result, const Matrix* m, float s) {
  Matrix identity, scale;
  for (int i = 0; i < 16; ++i) identity.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  const Vector4 v{s, s, s, s};
  Matrix::ScaleByVector(&scale, &identity, &v);
  MultiplyMatrix4(result, &scale, m);
}

void DrawMaterialisingModel(const Matrix* m, const ShapeRecord* model, const be<float>* tint, bool materialising,
                            float timer, uint32_t shape) {
  if (!materialising) {
    DrawShapeModel(m, model, tint, shape);
    return;
  }
  for (int32_t k = 0; k < 2; ++k) {
    float alpha, s;
    if (!MaterialisingCopy(timer, k, &alpha, &s)) continue;
    Matrix copy;
    ScaledFirst(&copy, m, s);
    const be<float> colour[4] = {tint[0], tint[1], tint[2], alpha};
    DrawShapeModel(&copy, model, colour, shape);
  }
}


}  // namespace ozu
