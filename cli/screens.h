// The usage, version and examples screens. Each prints its lines; the caller
// ends the run.
#pragma once

namespace vop {

void show_usage_screen();
void show_version_screen();
void show_examples_screen();

}  // namespace vop
