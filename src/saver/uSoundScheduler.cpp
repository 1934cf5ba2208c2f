// uSoundScheduler: to be written.
