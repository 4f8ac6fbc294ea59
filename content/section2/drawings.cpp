#include "content/section2/drawings.h"

namespace trig::section2 {

// FIXME: the page drawings are still to come; pages draw only their lines.
void DrawPageDrawing(int page) { (void)page; }

}  // namespace trig::section2
