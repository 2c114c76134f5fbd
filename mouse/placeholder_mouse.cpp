// Placeholder until the mouse services land.
