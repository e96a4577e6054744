// The image's one empty text: registered variables, key/value records and fresh record values start from it.
#pragma once

#include "vos/memory/guest_global.h"

namespace ozu {

extern vos::GuestText kEmptyText;

}  // namespace ozu
