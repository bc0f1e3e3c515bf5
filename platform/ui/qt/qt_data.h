#pragma once
// The Qt renderer's mappings of the data-aware grids and controls (the data
// grid, the toolkit grid with its views, the control grid, the navigator and
// the picture of a field). This header shows no Qt type. makeBackend()
// registers them; code that builds a Renderer of its own calls this first.

namespace ui::qt {

// Registers the factories of the data-aware classes (the standard ones are
// registered first when they are not yet). Calling it again does nothing.
void registerDataPeers();

} // namespace ui::qt
