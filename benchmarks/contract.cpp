/*
 * Times two basic costs of guest code on the host: an indirect call by guest address, and updates
 * of big-endian fields in guest memory.
 */
#include <benchmark/benchmark.h>

#include "support/guest_fixture.h"

namespace {

struct Record {
  vos::be<uint32_t> count;
  vos::be<float> position[3];
};
uint32_t Increment(uint32_t x) { return x + 1; }

}  // namespace

VOS_GUEST_FUNCTION(Increment);

static void BM_CallIndirectTableHit(benchmark::State& state) {
  ozu::test::GuestMachine machine;
  auto& ctx = machine.ctx();
  uint32_t target = vos::GuestAddressOf<&Increment>();
  // r3 holds both argument and result, so each call feeds the next: 0, 1, 2.
  ctx.r3.u64 = 0;
  for (auto _ : state) {
    vos::CallIndirect(ctx, machine.base(), target);
    benchmark::DoNotOptimize(ctx.r3.u64);
  }
}
BENCHMARK(BM_CallIndirectTableHit);

static void BM_BigEndianRecordUpdate(benchmark::State& state) {
  ozu::test::GuestMachine machine;
  auto* r = machine.New<Record>();
  for (auto _ : state) {
    r->count += 1;
    for (auto& p : r->position) p = p + 0.5f;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BigEndianRecordUpdate);
