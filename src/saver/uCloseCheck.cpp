// uCloseCheck: to be written.
