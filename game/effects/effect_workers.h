// The six effect workers and their frame hand-over with the main thread (records in particle_system.h).
#pragma once

#include "effects/particle_system.h"

namespace ozu {

// One worker's work of a frame: its particle share, its grid share and, on worker 0, the effect pool, the popup
// ring and the starfield.
void RunWorkerFrame(ParticleSystem* owner, ParticleWorkerRecord* record);

}  // namespace ozu
