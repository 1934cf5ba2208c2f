// uStartupDecision: to be written.
