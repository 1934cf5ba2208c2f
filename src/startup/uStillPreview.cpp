// uStillPreview: to be written.
