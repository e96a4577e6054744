// What several first-family classes share: the edge bounce, the rotating model matrix, circle outlines built
// once, random fractions from g_random, the class's resolved model, and the two growing copies a class draws
// of its model while it materialises.
#pragma once

#include "enemies_a/bounce_off_edge.h"

#include <cstdint>

#include "draw/shape_tree.h"
#include "entities/entity.h"
#include "foundation/matrix.h"
#include "foundation/random.h"

namespace ozu {

// Rotation about z by the angle, rows scaled by (scale x, scale y, 1, 0), the position added to the translation
// row: the model matrix of the classes whose shape turns and pulses with the object.
void RotatingModelMatrix(Matrix* result, const WorldObject* object);

// segments line segments (x0, y0, x1, y1) around the origin, segment i from angle i x step to (i + 1) x step.
void BuildCircleOutline(be<float>* table, int32_t segments, float radius, float step);

// A draw of g_random as [0, 1) and as [-1, 1).
float RandomFraction();
float RandomSigned();

// The model (shape set) the entity's class record names, or null.
const ShapeRecord* ClassModel(const Entity* self);

// The materialising copies: copy k (0 or 1) of a spawn-in timer gives its alpha L and scale; false when the copy
// is too faint to draw.
bool MaterialisingCopy(float timer, int32_t k, float* alpha, float* scale);
// M after a uniform scale by s (row vectors: the scale applies first).
void ScaledFirst(Matrix* result, const Matrix* m, float s);
// Draws shape 0 of the model through the transform, as two growing copies while the entity materialises and
// whole afterwards, tinted by the colour (alpha replaced by the copy's).
void DrawMaterialisingModel(const Matrix* m, const ShapeRecord* model, const be<float>* tint, bool materialising,
                            float timer, uint32_t shape = 0);

}  // namespace ozu
