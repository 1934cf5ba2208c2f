// uIniFile: to be written.
