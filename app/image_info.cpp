/*
 * Builds the image description on the first call and returns the same object afterwards, so
 * functions registered later do not appear in its table.
 */
#include "app/image_info.h"

#include <vector>

#include "vos/memory/guest_layout.h"

namespace ozu {

const vos::PPCImageInfo& GetImageInfo() {
  // Static because the description keeps a bare pointer into this vector.
  static const std::vector<vos::PPCFuncMapping> table = vos::FunctionRegistry::Get().BuildMappingTable();
  static const vos::PPCImageInfo info{
      vos::layout::kCodeBase, vos::layout::kCodeSize, vos::layout::kImageBase, vos::layout::kImageSize,
      table.data(),           0,                      nullptr,                 0,
  };
  return info;
}

}  // namespace ozu
