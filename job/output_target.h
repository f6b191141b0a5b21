#pragma once

#include "platform/outfiles.h"

namespace vop {

// Returns only when the outfile's directory exists, its name is legal and it
// does not exist yet (or its mode, under -a or -o, lets it be replaced);
// otherwise the run ends with the matching message. Nothing is created or
// opened for writing; whether it exists is what its description found.
void check_output_target(const outfile_description& outfile);

}  // namespace vop
