// uSaverSession: to be written.
