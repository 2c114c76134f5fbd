// Placeholder until the screen art lands.
