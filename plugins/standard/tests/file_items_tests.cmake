# Tests of the file items: the stored file, its document, renderers, preferences and recovery.
