// uConfigDialog: to be written.
