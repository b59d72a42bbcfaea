#pragma once
// Whether the widget managers paint only the changed screen areas, clipped to them (on), or
// draw every dirty top-level widget whole (off). Off for now: a filtered stretch clipped at an
// area's edge samples its source a little differently from the same stretch drawn whole, so a
// few edge pixels could differ from a whole repaint. Tests switch it on.
namespace Kesto {

bool PartialRepaintsOn();
void SetPartialRepaints(bool on);

} // namespace Kesto
