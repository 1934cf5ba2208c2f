// uWaveFile: to be written.
