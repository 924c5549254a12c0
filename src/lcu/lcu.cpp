// Placeholder until the first sources of the client link land.
