/*
 * Writes the starting contents of runs of fixed-size values in guest memory. Each Construct
 * routine passes its element size and a small writer to one shared loop, which turns each guest
 * address into a host pointer; the writer then stores big-endian words or null handles at fixed
 * offsets. Bytes that a writer does not name keep what they held, so the run has to be zeroed
 * beforehand if those fields are to start at 0. The registrations at the end give the routines
 * guest addresses.
 */
#include "foundation/record_values.h"

#include "foundation/empty_text.h"
#include "foundation/record_pool.h"
#include "vos/ppc/guest_call.h"

namespace ozu {

using vos::be;

VOS_GUEST_GLOBAL(be<uint32_t>, kRecordConstantA);
VOS_GUEST_GLOBAL(be<uint32_t>, kRecordConstantB);
VOS_GUEST_GLOBAL(be<uint32_t>, kRecordConstantC);

namespace {

// Calls fill(element) for each element whose address is not 0.
template <uint32_t Size, typename Fill>
void ForEachElement(uint32_t values, uint32_t count, Fill fill) {
  // Size is the stride, so it must equal the value's laid-out size: with Size 12 and values
  // 0x1000, element 2 lies at 0x1018. A count of 0 writes nothing.
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t element = values + Size * i;
    if (element != 0) fill(vos::GuestToHost<uint8_t>(element));
  }
}

void Word(uint8_t* element, uint32_t offset, uint32_t value) { vos::StoreBE<uint32_t>(element + offset, value); }

// The null handle names a real slot that never holds data, so zeroed bytes would not stand for it
// and the handle has to be written out.
void NullHandle(uint8_t* element, uint32_t offset) {
  MakeNullHandle(reinterpret_cast<RecordHandle*>(element + offset));
}

}  // namespace

void ConstructZeroWord(uint32_t values, uint32_t count) {
  ForEachElement<4>(values, count, [](uint8_t* e) { Word(e, 0, 0); });
}
void ConstructConstantAWord(uint32_t values, uint32_t count) {
  // The stored word is the constant's guest address, not its content, so the value starts as a
  // pointer to it.
  ForEachElement<4>(values, count, [](uint8_t* e) { Word(e, 0, kRecordConstantA.guest()); });
}
void ConstructIdRecord(uint32_t values, uint32_t count) {
  ForEachElement<8>(values, count, [](uint8_t* e) { Word(e, 4, kEmptyText.guest()); });
}
void ConstructConstantBRecord(uint32_t values, uint32_t count) {
  ForEachElement<12>(values, count, [](uint8_t* e) { Word(e, 0, kRecordConstantB.guest()); });
}
void ConstructShapeEntry(uint32_t values, uint32_t count) {
  ForEachElement<12>(values, count, [](uint8_t* e) {
    Word(e, 0, kEmptyText.guest());
    Word(e, 4, 0);
    Word(e, 8, 0);
  });
}
void ConstructGroupNode(uint32_t values, uint32_t count) {
  ForEachElement<12>(values, count, [](uint8_t* e) {
    Word(e, 0, 4);
    Word(e, 4, 0);
    Word(e, 8, 0);
  });
}
void ConstructKind1Record(uint32_t values, uint32_t count) {
  ForEachElement<16>(values, count, [](uint8_t* e) { Word(e, 0, 1); });
}
// The word at 4 is left alone: the kind sits at 0 and the empty array takes 8 and 12.
void ConstructLineSetNode(uint32_t values, uint32_t count) {
  ForEachElement<16>(values, count, [](uint8_t* e) {
    Word(e, 0, 1);
    Word(e, 8, 0);
    Word(e, 12, 0);
  });
}
void ConstructKind2Record(uint32_t values, uint32_t count) {
  ForEachElement<16>(values, count, [](uint8_t* e) { Word(e, 0, 2); });
}
void ConstructTransformNode(uint32_t values, uint32_t count) {
  ForEachElement<16>(values, count, [](uint8_t* e) {
    Word(e, 0, 3);
    Word(e, 8, 0);
    Word(e, 12, 0);
  });
}
void ConstructKind4Record(uint32_t values, uint32_t count) {
  ForEachElement<16>(values, count, [](uint8_t* e) { Word(e, 0, 4); });
}
void ConstructKind3Record20(uint32_t values, uint32_t count) {
  ForEachElement<20>(values, count, [](uint8_t* e) { Word(e, 0, 3); });
}
void ConstructShapeStyle(uint32_t values, uint32_t count) {
  ForEachElement<20>(values, count, [](uint8_t* e) { Word(e, 0, kEmptyText.guest()); });
}
void ConstructArcNode(uint32_t values, uint32_t count) {
  ForEachElement<36>(values, count, [](uint8_t* e) { Word(e, 0, 2); });
}
void ConstructConstantCRecord(uint32_t values, uint32_t count) {
  ForEachElement<44>(values, count, [](uint8_t* e) { Word(e, 0, kRecordConstantC.guest()); });
}
void ConstructShapeData(uint32_t values, uint32_t count) {
  ForEachElement<48>(values, count, [](uint8_t* e) {
    // 0.0f is all zero bits, so together with the loop, which covers offsets 4 to 44 in eleven
    // steps, the whole 48 bytes end up zero.
    vos::StoreBE<float>(e, 0.0f);
    for (uint32_t offset = 4; offset <= 44; offset += 4) Word(e, offset, 0);
  });
}
// The handle takes bytes 4 to 11; bytes 12 to 63 are not touched.
void ConstructNamedRecord(uint32_t values, uint32_t count) {
  ForEachElement<72>(values, count, [](uint8_t* e) {
    Word(e, 0, kEmptyText.guest());
    NullHandle(e, 4);
    Word(e, 64, 0);
    Word(e, 68, kEmptyText.guest());
  });
}
void ConstructRootRecord(uint32_t values, uint32_t count) {
  ForEachElement<96>(values, count, [](uint8_t* e) {
    // A handle is 8 bytes, so offsets 0 to 88 give twelve handles that fill the 96 bytes exactly.
    for (uint32_t offset = 0; offset < 96; offset += 8) NullHandle(e, offset);
  });
}
void RecordValuesNoWork(uint32_t, uint32_t) {}

VOS_GUEST_FUNCTION(ConstructZeroWord);
VOS_GUEST_FUNCTION(ConstructConstantAWord);
VOS_GUEST_FUNCTION(ConstructIdRecord);
VOS_GUEST_FUNCTION(ConstructConstantBRecord);
VOS_GUEST_FUNCTION(ConstructShapeEntry);
VOS_GUEST_FUNCTION(ConstructGroupNode);
VOS_GUEST_FUNCTION(ConstructKind1Record);
VOS_GUEST_FUNCTION(ConstructLineSetNode);
VOS_GUEST_FUNCTION(ConstructKind2Record);
VOS_GUEST_FUNCTION(ConstructTransformNode);
VOS_GUEST_FUNCTION(ConstructKind4Record);
VOS_GUEST_FUNCTION(ConstructKind3Record20);
VOS_GUEST_FUNCTION(ConstructShapeStyle);
VOS_GUEST_FUNCTION(ConstructArcNode);
VOS_GUEST_FUNCTION(ConstructConstantCRecord);
VOS_GUEST_FUNCTION(ConstructShapeData);
VOS_GUEST_FUNCTION(ConstructNamedRecord);
VOS_GUEST_FUNCTION(ConstructRootRecord);
VOS_GUEST_FUNCTION(RecordValuesNoWork);

}  // namespace ozu
