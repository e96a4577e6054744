// Construct routines of the record values: each gives every element of a freshly laid-out run its initial
// contents before the conversion fills it from the file, so the fields the file does not set (texts, handles,
// node kinds) start from defined values. Each takes (first value, count); element i lies at first + size * i.
#pragma once

#include <cstdint>

#include "vos/base/byte_order.h"
#include "vos/memory/guest_global.h"

namespace ozu {

// Three fixed words of the image's read-only data that some values start pointing at.
extern vos::GuestGlobal<vos::be<uint32_t>> kRecordConstantA;
extern vos::GuestGlobal<vos::be<uint32_t>> kRecordConstantB;
extern vos::GuestGlobal<vos::be<uint32_t>> kRecordConstantC;

void ConstructZeroWord(uint32_t values, uint32_t count);             // 4: 0
void ConstructConstantAWord(uint32_t values, uint32_t count);        // 4: &A
void ConstructIdRecord(uint32_t values, uint32_t count);             // 8: text at 4
void ConstructConstantBRecord(uint32_t values, uint32_t count);      // 12: &B
void ConstructShapeEntry(uint32_t values, uint32_t count);           // 12: text, empty array
void ConstructGroupNode(uint32_t values, uint32_t count);            // 12: kind 4, empty array
void ConstructKind1Record(uint32_t values, uint32_t count);          // 16: 1
void ConstructLineSetNode(uint32_t values, uint32_t count);          // 16: kind 1, empty array at 8
void ConstructKind2Record(uint32_t values, uint32_t count);          // 16: 2
void ConstructTransformNode(uint32_t values, uint32_t count);        // 16: kind 3, empty array at 8
void ConstructKind4Record(uint32_t values, uint32_t count);          // 16: 4
void ConstructKind3Record20(uint32_t values, uint32_t count);        // 20: 3
void ConstructShapeStyle(uint32_t values, uint32_t count);           // 20: text
void ConstructArcNode(uint32_t values, uint32_t count);              // 36: kind 2
void ConstructConstantCRecord(uint32_t values, uint32_t count);      // 44: &C
void ConstructShapeData(uint32_t values, uint32_t count);            // 48: 0.0, eleven zero words
void ConstructNamedRecord(uint32_t values, uint32_t count);          // 72: text, null handle, no handler
void ConstructRootRecord(uint32_t values, uint32_t count);           // 96: twelve null handles
// For the types whose values need no construction or destruction (conversion starts from zeroed memory).
void RecordValuesNoWork(uint32_t values, uint32_t count);

}  // namespace ozu
