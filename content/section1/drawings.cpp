#include "content/section1/drawings.h"

namespace trig::section1 {

// FIXME: the page drawings are still to come; pages draw only their lines.
void DrawPageDrawing(int page) { (void)page; }

}  // namespace trig::section1
