// What a call into the game library costs. The game lives in shared libraries built as position-independent code,
// so a call from outside (or, without local binding, between two of its files) goes through the procedure linkage
// table, and a guest call goes through the function table and the register adaptor. Each benchmark makes a chain
// of 1,000 calls of one small game function (the panel's fade from the centre line), each call fed by the last:
//   BM_SameWorkInline     the same arithmetic compiled into the caller (the floor)
//   BM_CallIntoLibrary    a direct C++ call into libozu_game (one linkage-table jump per call)
//   BM_CallThroughTable   a guest call by address: table look-up, arguments into registers, the adaptor, result
#include <benchmark/benchmark.h>

#include <cmath>

#include "support/guest_fixture.h"
#include "ui/panel_drawer.h"
#include "vos/crt/startup.h"

namespace {

constexpr int kChain = 1000;

float SameWork(float x, float edge, float centre) {
  return centre + (edge - centre) * std::fabs(x - ozu::kScreenMidX) * ozu::kFadeRate;
}

void BM_SameWorkInline(benchmark::State& state) {
  float x = 100.0f;
  for (auto _ : state) {
    for (int i = 0; i < kChain; ++i) x = SameWork(x, 0.25f, 320.0f);
    benchmark::DoNotOptimize(x);
  }
  state.SetItemsProcessed(state.iterations() * kChain);
}
BENCHMARK(BM_SameWorkInline);

void BM_CallIntoLibrary(benchmark::State& state) {
  float x = 100.0f;
  for (auto _ : state) {
    for (int i = 0; i < kChain; ++i) x = ozu::PanelDrawer::FadeFromCentre(x, 0.25f, 320.0f);
    benchmark::DoNotOptimize(x);
  }
  state.SetItemsProcessed(state.iterations() * kChain);
}
BENCHMARK(BM_CallIntoLibrary);

void BM_CallThroughTable(benchmark::State& state) {
  ozu::test::GuestMachine machine;
  const uint32_t address = vos::GuestAddressOf<&ozu::PanelDrawer::FadeFromCentre>();
  float x = 100.0f;
  for (auto _ : state) {
    for (int i = 0; i < kChain; ++i) x = vos::CallGuest<float>(machine.ctx(), address, x, 0.25f, 320.0f);
    benchmark::DoNotOptimize(x);
  }
  state.SetItemsProcessed(state.iterations() * kChain);
}
BENCHMARK(BM_CallThroughTable);

}  // namespace
