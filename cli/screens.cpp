// Placeholder screens; replaced by the real ones.
#include "cli/screens.h"

namespace vop {
void show_usage_screen() {}
void show_version_screen() {}
void show_examples_screen() {}
}  // namespace vop
