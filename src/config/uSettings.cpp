// uSettings: to be written.
