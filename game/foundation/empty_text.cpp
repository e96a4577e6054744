#include "foundation/empty_text.h"

namespace ozu {

VOS_GUEST_TEXT(kEmptyText, "");

}  // namespace ozu
