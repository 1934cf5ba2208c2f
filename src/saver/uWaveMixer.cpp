// uWaveMixer: to be written.
