// The guest callbacks of the menu tests.
#include <fmt/format.h>

#include "menu_fixture.h"
#include "vos/ppc/guest_call.h"

namespace ozu::test {

// Supplies callbacks that the menu system can call through guest addresses, and two shared stores
// through which tests observe and steer them. Most callbacks append a line of text to the call
// list, so a test can compare both arguments and order; the predicate also answers from the
// enabled flags. Both stores are static and outlive a single test, so entries stay until someone
// clears them.
std::vector<std::string>& MenuCalls() {
  static std::vector<std::string> calls;
  return calls;
}
// Every item starts out disabled; a test must set the flags it needs.
std::array<bool, kMenuMaxItems>& MenuEnabled() {
  static std::array<bool, kMenuMaxItems> enabled{};
  return enabled;
}

namespace {

// The pressed buttons are written in hex: handler A on row 0 with label 100 and pressed 0x10 gives
// "A 0 100 10".
void Note(const char* name, const MenuInput* input, const MenuItemRef* ref) {
  MenuCalls().push_back(
      fmt::format("{} {} {} {:x}", name, int32_t(ref->index), int32_t(ref->label_id), uint32_t(input->pressed)));
}
void TestHandlerA(MenuInput* input, MenuItemRef* ref) { Note("A", input, ref); }
void TestHandlerB(MenuInput* input, MenuItemRef* ref) { Note("B", input, ref); }
void TestBackHandler(MenuInput* input, MenuItemRef* ref) { Note("Back", input, ref); }
void TestAltHandler(MenuInput* input, MenuItemRef* ref) { Note("Alt", input, ref); }
bool TestPredicate(MenuItemRef* ref) {
  MenuCalls().push_back(fmt::format("Pred {} {}", int32_t(ref->index), int32_t(ref->label_id)));
  // The unsigned comparison also rejects negative indices: -1 becomes 0xFFFFFFFF, and the array is
  // not read.
  return uint32_t(ref->index) < uint32_t(kMenuMaxItems) && MenuEnabled()[size_t(ref->index)];
}
void TestUpdateHook(vos::PPCContext& ctx, MenuInput* input) {
  // Noted before Run, so whatever Run causes to be recorded follows this entry.
  MenuCalls().push_back(fmt::format("Update {:x}", uint32_t(input->pressed)));
  MenuSystem::Run(ctx, input);
}
void TestItemDrawer(MenuItemRef* ref, bool selected, bool disabled) {
  MenuCalls().push_back(fmt::format("Drawer {} {} {} {}", int32_t(ref->index), int32_t(ref->label_id),
                                    int(selected), int(disabled)));
}
void TestPromptFiller(TextBlock* block) {
  vos::crt::ValueArgs none{};
  TextBlock::AddFormattedLineWith(block, &g_ui_style->colours[kUiTextColour], "X", none);
}
// Reads the layout height at the moment of the call, which shows whether the layout was already
// done.
void TestScreenDraw() { MenuCalls().push_back(fmt::format("Screen {}", float(g_menu_state->layout_y))); }

}  // namespace

VOS_GUEST_FUNCTION(TestHandlerA);
VOS_GUEST_FUNCTION(TestHandlerB);
VOS_GUEST_FUNCTION(TestBackHandler);
VOS_GUEST_FUNCTION(TestAltHandler);
VOS_GUEST_FUNCTION(TestPredicate);
VOS_GUEST_FUNCTION(TestUpdateHook);
VOS_GUEST_FUNCTION(TestItemDrawer);
VOS_GUEST_FUNCTION(TestPromptFiller);
VOS_GUEST_FUNCTION(TestScreenDraw);

// The callbacks have internal linkage, so other files reach them through the addresses returned
// here.
uint32_t HandlerA() { return vos::GuestAddressOf<&TestHandlerA>(); }
uint32_t HandlerB() { return vos::GuestAddressOf<&TestHandlerB>(); }
uint32_t BackHandler() { return vos::GuestAddressOf<&TestBackHandler>(); }
uint32_t AltHandler() { return vos::GuestAddressOf<&TestAltHandler>(); }
uint32_t Predicate() { return vos::GuestAddressOf<&TestPredicate>(); }
uint32_t UpdateHook() { return vos::GuestAddressOf<&TestUpdateHook>(); }
uint32_t ItemDrawer() { return vos::GuestAddressOf<&TestItemDrawer>(); }
uint32_t PromptFiller() { return vos::GuestAddressOf<&TestPromptFiller>(); }
uint32_t ScreenDraw() { return vos::GuestAddressOf<&TestScreenDraw>(); }

}  // namespace ozu::test
