// The values of the loaded named record file that have a known range: colours, brightnesses, directions, shape
// coordinates, arc segments and the stage ids of the scripts. Each value outside its range is reported through the
// load's reporter (naming the file, the record and the field) and replaced by 0, as if the file had not set it.
#pragma once

#include <cstdint>

#include "foundation/record_pool.h"
#include "foundation/script_type_names.h"
#include "vos/ppc/ppc_context.h"

namespace ozu {

void CheckRecordValues(vos::PPCContext& ctx, const LoadErrorReporter* reporter);

}  // namespace ozu
