// uSettingsOptions: to be written.
