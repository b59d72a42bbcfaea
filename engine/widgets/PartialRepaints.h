#pragma once
// Whether the widget managers paint only the changed screen areas, each cleared and painted
// again clipped to it (on, the default), or draw every dirty top-level widget whole (off, for
// tests that need whole repaints). Every clipped drawing writes the pixels of the same drawing
// unclipped, so the screen painted in parts equals the screen painted whole.
namespace Kesto {

bool PartialRepaintsOn();
void SetPartialRepaints(bool on);

} // namespace Kesto
